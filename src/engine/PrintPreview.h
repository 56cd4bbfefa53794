#pragma once
#include <QDialog>
#include <QImage>
#include <QList>

class TXImage;
class TXLabel;
class TXScrollBox;

// The preview of a print job: a grey note at the top, then every page picture under a grey bar,
// one below the other in a scrolling area, at its natural size from the top-left corner.
class TFrmPrintPreview : public QDialog {
    Q_OBJECT
public:
    // The pages are copied; the caller keeps its list.
    explicit TFrmPrintPreview(const QList<QImage> &pages, QWidget *owner = nullptr);

    TXLabel *NoteLabel;
    TXScrollBox *ScrollBox;
    QList<TXLabel *> PageBars;     // in list order
    QList<TXImage *> PagePictures;
};

// Shows the pages modally (maximised on request) and frees the window afterwards. Failures are
// logged and swallowed.
void ShowPrintPreview(const QList<QImage> &pages, bool maximised);
