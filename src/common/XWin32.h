#pragma once
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>

class TXPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TXPageControl(QWidget *owner = nullptr) : QTabWidget(owner) {}
};

// A list of pictures addressed by index, as image lists of menus and combo boxes are.
class TXImageList : public QObject {
    Q_OBJECT
public:
    explicit TXImageList(QObject *owner = nullptr) : QObject(owner) {}
    int Add(const QPixmap &picture);
    int Count() const { return int(FPictures.size()); }
    QPixmap Picture(int index) const { return FPictures.value(index); }
    void Clear() { FPictures.clear(); }
private:
    QList<QPixmap> FPictures;
};

class TXProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit TXProgressBar(QWidget *owner = nullptr) : QProgressBar(owner) {}
};

class TXMonthCalendar : public QCalendarWidget {
    Q_OBJECT
public:
    explicit TXMonthCalendar(QWidget *owner = nullptr) : QCalendarWidget(owner) {}
};

class TXStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit TXStatusBar(QWidget *owner = nullptr) : QStatusBar(owner) {}
};

// A tree whose rows take CustomItemHeight pixels when BoCustomItemHeight is set.
class TXTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TXTreeView(QWidget *owner = nullptr);
    bool BoCustomItemHeight() const { return FBoCustomItemHeight; }
    void SetBoCustomItemHeight(bool on);
    int CustomItemHeight() const { return FCustomItemHeight; }
    void SetCustomItemHeight(int height);
private:
    bool FBoCustomItemHeight = false;
    int FCustomItemHeight = 0;
};

// A date and time picker; with ISNow it shows the current moment once its properties are loaded.
class TXDateTimePicker : public QDateTimeEdit {
    Q_OBJECT
public:
    explicit TXDateTimePicker(QWidget *owner = nullptr);
    bool ISNow() const { return FISNow; }
    void SetISNow(bool now) { FISNow = now; }
    // Called by the building code once the properties are set.
    void Loaded();
private:
    bool FISNow = false;
};
