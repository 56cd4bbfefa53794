#pragma once
#include <QString>
#include <QTemporaryDir>

// Text carrying markup for the tests that show outside text as written: a picture tag that names a
// file of its own, watched (inotify) for anyone opening it. Qt reading such text as rich text loads the
// picture once the text is laid out; text shown as written never touches the file.
//
// A printer's name cannot hold '/', a space or quotes (the scheduler refuses them): MarkupName() names
// the file relative to the current folder and parts the attribute with a no-break space, which Qt's
// reader takes for a space. The probe's folder is the current one for the object's lifetime.
class TMarkupProbe {
public:
    TMarkupProbe();
    ~TMarkupProbe();
    TMarkupProbe(const TMarkupProbe &) = delete;
    TMarkupProbe &operator=(const TMarkupProbe &) = delete;

    bool Ready() const { return FWatch >= 0; }
    QString File() const;            // the picture, by its full path
    // Markup with a heading, a live link and the picture by its full path.
    QString MarkupText() const;
    // A name a scheduler takes as a queue's: a heading and the picture, relative to the current folder.
    QString MarkupName() const;
    // Whether anything opened the picture since the probe was made.
    bool Opened();

private:
    QTemporaryDir FFolder;
    QString FPreviousFolder;
    int FWatch = -1;
    bool FOpened = false;
};
