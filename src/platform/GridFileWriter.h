#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class TExportFile;

// Writers that put a grid (captions, then rows of cells) into a spreadsheet or text file. Each
// writes into a temporary file beside the target and moves it over the target only on Commit, so a
// cancelled or failed export leaves no partial file (and an existing file as it was); a committed
// export is on the disk, its name too, before Commit says so.
//
// Cells are QVariants: a QString stands as text; numbers, booleans, dates and times keep their kind
// where the format has one (see GridCellText for their text); an invalid QVariant is a field
// without value.
class TGridFileWriter {
public:
    virtual ~TGridFileWriter() = default;
    // How many data rows the format holds below the caption row.
    virtual qint64 MaxDataRows() const = 0;
    virtual bool Begin(const QString &fileName, const QStringList &captions) = 0;
    virtual bool AddRow(const QVariantList &cells) = 0;
    virtual bool Commit() = 0;
    virtual void Discard() = 0;
    QString LastError() const { return FLastError; }

protected:
    QString FLastError;
};

// The minimal .xls of the grid export: a bare BIFF record stream. A beginning-of-file record
// (09 08 08 00 00 00 10 00 00 00 00 00), one label (04 02) per cell: row, column, format 0, length and
// the text's GBK bytes; then the end-of-file record (0A 00 00 00). Captions fill row 0 (left out
// when there are none), data rows follow from row 1. All cells are texts. Row numbers are 16-bit,
// so at most 65,535 data rows; a text longer than one record holds (65,527 bytes) is cut at a
// character boundary.
class TXlsRecordWriter : public TGridFileWriter {
public:
    TXlsRecordWriter();
    ~TXlsRecordWriter() override;
    static constexpr qint64 MaxRows = 65535;
    static constexpr int MaxTextBytes = 65535 - 8;
    qint64 MaxDataRows() const override { return MaxRows; }
    bool Begin(const QString &fileName, const QStringList &captions) override;
    bool AddRow(const QVariantList &cells) override;
    bool Commit() override;
    void Discard() override;

private:
    bool WriteRow(int row, const QStringList &texts);
    std::unique_ptr<TExportFile> FFile;
    int FNextRow = 1;
};

// An Office Open XML workbook (libxlsxwriter) with one worksheet: captions in row 1, numbers as
// numbers, dates and times with a date format, booleans as booleans, text as text. Column widths
// fit the longest text of the column, a CJK character counting double.
class TXlsxGridWriter : public TGridFileWriter {
public:
    explicit TXlsxGridWriter(const QString &sheetName = QStringLiteral("Sheet1"));
    ~TXlsxGridWriter() override;
    qint64 MaxDataRows() const override { return 1048575; }
    bool Begin(const QString &fileName, const QStringList &captions) override;
    bool AddRow(const QVariantList &cells) override;
    bool Commit() override;
    void Discard() override;

private:
    struct TState;
    std::unique_ptr<TState> FState;
    QString FSheetName;
};

// The tab-separated text of the grid export to CSV: captions joined by tabs, then per row every
// value in double quotes (inner quotes doubled) followed by a tab, a field without value giving
// the tab alone; CR LF after each line; GBK.
class TTabCsvWriter : public TGridFileWriter {
public:
    TTabCsvWriter();
    ~TTabCsvWriter() override;
    qint64 MaxDataRows() const override { return std::numeric_limits<qint64>::max(); }
    bool Begin(const QString &fileName, const QStringList &captions) override;
    bool AddRow(const QVariantList &cells) override;
    bool Commit() override;
    void Discard() override;

private:
    std::unique_ptr<TExportFile> FFile;
};

// The text of a cell: numbers in shortest form with "." (15 significant digits), dates
// "yyyy-MM-dd" (plus " HH:mm:ss" with a time part), booleans "True"/"False", nothing for an
// invalid QVariant.
QString GridCellText(const QVariant &value);

enum class TGridExportResult { Written, Cancelled, TooManyRows, Failed };
// Fills cells with the next row; false when there are no more.
using TGridRowSource = std::function<bool(QVariantList &cells)>;
// The file an export is written into before it takes the target's name: a new name of our own
// beside the target (".qelv-XXXXXX" and the target's suffix), free when this returns; empty, with
// error set, when the folder takes no file.
QString ReserveExportName(const QString &target, QString &error);
// Puts an export written whole under temporary onto target: its data synced, renamed over the
// target, the folder synced. False, with error set, when any of that failed; the temporary file
// is then the caller's to remove.
bool PutExportInPlace(const QString &target, const QString &temporary, QString &error);

// Told the position after each row (0 before the first) and the row count; false cancels.
using TGridExportProgress = std::function<bool(qint64 position, qint64 maximum)>;

// Runs one export: refuses a grid of more rows than the format holds (nothing is written), writes
// the captions and each row, reports progress per row and commits; on a cancel or a failure the
// target is left as it was. error receives the reason of a failure.
TGridExportResult ExportGrid(TGridFileWriter &writer, const QString &fileName, const QStringList &captions,
                             qint64 rowCount, const TGridRowSource &nextRow,
                             const TGridExportProgress &progress = {}, QString *error = nullptr);
