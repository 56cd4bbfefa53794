#pragma once
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class IQELVDBStore;
class IQELVElment;
class TDataSet;

// Every printable control enters the current list in its constructor and leaves it in its
// destructor. Two lists, because the main window's template stays loaded while the designer edits
// its copy. Entries are not owned; one that has died reads as nullptr and is skipped.
using TDesignedControlList = QList<QPointer<QWidget>>;
extern TDesignedControlList DesignerControlList;
extern TDesignedControlList MainControlList;
// True while the designer is open (the main window sets it).
extern bool DesignerOpen;
// DesignerControlList while DesignerOpen, else MainControlList.
TDesignedControlList &CurrentControlList();
// The other windows' name for the current list.
inline TDesignedControlList &ControlList() { return CurrentControlList(); }

// Appends the object when it is a control. A control that is its own element passes it, so walks
// over the list need not look for it.
void AddDesignedControl(QObject *control, IQELVElment *element = nullptr);
// Removes the last entry whose runtime key equals the text ignoring case; when the current list has
// none, the other list is searched too (a control that outlived a change of DesignerOpen). A control
// removing itself passes its address too, which finds its entry first.
void RemoveDesignedControl(const QString &runtimeKey, const QWidget *control = nullptr);

// All look-ups search the current list from its end (the latest control first).
// ID compared upper-cased and trimmed on both sides; a blank ID finds nothing.
QWidget *FindControlById(const QString &id);
// Exact ID, case and blanks counting.
bool ControlIdExists(const QString &id);
// Component (object) name ignoring case.
bool IsComponentNameUsed(const QString &name);
// The design object's help text (kind caption with number) ignoring case.
QWidget *FindControlByCaption(const QString &caption);
IQELVElment *FindControlByStoreFlag(int flag);
IQELVDBStore *FindDBStoreByFlag(int flag);
// Some entry bound to an external source (bind type 2).
bool HasBoundControls();
// Some entry with a font design kind and a rotation, both above 0.
bool HasExtFontStyle();
// The source (table) of the bound entry nearest the start of the list whose text is not blank.
QString GetBoundSourceName();
QString GetBoundTableName();

// Repaints at once every entry of that class (name ignoring case).
void RefreshControlsOfClass(const QString &className);
// Only for bind type 2: bound entries take the source, losing their value when it changes.
void SetBoundSourceName(int bindType, const QString &source);
// Only for bind type 2: bound entries take the table; a bound field the table lacks is cleared
// with its value.
void SetBoundSourceTable(int bindType, const QString &table, const QStringList &fieldNames);
// Copies the current row's field values into the bound entries, with a hint naming the binding.
// Nothing unless the list has entries and the dataset is open.
void ShowBoundValues(TDataSet *dataSet, const QString &source);
// Unchecks the checked entries of that class in that group (exclusive check boxes).
void ClearCheckGroup(const QString &className, int group);
