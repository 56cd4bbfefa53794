// The plainest window program over a statement: Qt's widgets and Firebird's own interface alone. It
// attaches the database as isql-fb does (and any further databases named, held until the end, as the
// program holds its area database), runs the statement of a script file, keeps every row's columns
// as text in a table model of the fewest parts Qt asks for, shows them in a table view, lets it
// paint once and ends. (A table widget would make an item object of every cell: gigabytes over the
// 100,000 rows of the waybill query, no floor.) The window and start benchmarks
// time it beside the program doing the same work: their floor. Given a file of captions (UTF-8), it
// also shows them in a label above the table, as a window with those captions draws them.
//   plain_window [--captions FILE] DATABASE SCRIPT [DATABASE...]   prints "<rows> rows"; exit code 0
//   when the statement ran
#include <firebird/Interface.h>

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QAbstractTableModel>
#include <QTableView>
#include <memory>
#include <vector>
#include <cstdio>
#include <cstring>

using namespace Firebird;

namespace {

// Every column as UTF-8 text of at most 400 bytes: the engine converts, as it does for isql-fb.
IMessageMetadata *TextLayout(ThrowStatusWrapper *st, IMessageMetadata *columns)
{
    IMetadataBuilder *builder = columns->getBuilder(st);
    for (unsigned i = 0; i < columns->getCount(st); ++i) {
        builder->setType(st, i, SQL_VARYING + 1);
        builder->setLength(st, i, 400);
        builder->setCharSet(st, i, 4);   // UTF8
    }
    IMessageMetadata *layout = builder->getMetadata(st);
    builder->release();
    return layout;
}

IAttachment *Attach(IMaster *master, ThrowStatusWrapper *st, IProvider *provider, const char *database)
{
    IXpbBuilder *dpb = master->getUtilInterface()->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(st, isc_dpb_lc_ctype, "UTF8");
    dpb->insertString(st, isc_dpb_user_name, "SYSDBA");
    IAttachment *attachment = provider->attachDatabase(st, database, dpb->getBufferLength(st), dpb->getBuffer(st));
    dpb->dispose();
    return attachment;
}

// The rows as the statement gave them, every cell a text.
class TTextRows : public QAbstractTableModel {
public:
    QStringList Titles;
    std::vector<QString> Cells;   // row after row

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() || Titles.isEmpty() ? 0 : int(Cells.size() / size_t(Titles.size()));
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(Titles.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return Cells[size_t(index.row()) * size_t(Titles.size()) + size_t(index.column())];
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return orientation == Qt::Horizontal ? QVariant(Titles.value(section)) : QVariant(section + 1);
    }
};

int ShowRows(IMaster *master, ThrowStatusWrapper *st, const char *database, const QByteArray &sql,
             const QList<QByteArray> &others, const QString &captions)
{
    IProvider *provider = master->getDispatcher();
    IAttachment *attachment = Attach(master, st, provider, database);
    QList<IAttachment *> held;
    for (const QByteArray &other : others)
        held << Attach(master, st, provider, other.constData());
    ITransaction *transaction = attachment->startTransaction(st, 0, nullptr);
    IStatement *statement = attachment->prepare(st, transaction, 0, sql.constData(), 3, 0);
    IMessageMetadata *columns = statement->getOutputMetadata(st);
    IMessageMetadata *layout = TextLayout(st, columns);
    const unsigned count = columns->getCount(st);

    TTextRows model;
    for (unsigned i = 0; i < count; ++i)
        model.Titles << QString::fromUtf8(columns->getAlias(st, i));
    IResultSet *cursor = statement->openCursor(st, transaction, nullptr, nullptr, layout, 0);
    QByteArray message(int(layout->getMessageLength(st)), 0);
    int rows = 0;
    while (cursor->fetchNext(st, message.data()) == IStatus::RESULT_OK) {
        for (unsigned i = 0; i < count; ++i) {
            qint16 null = 0;
            quint16 length = 0;
            std::memcpy(&null, message.constData() + layout->getNullOffset(st, i), sizeof null);
            const char *value = message.constData() + layout->getOffset(st, i);
            std::memcpy(&length, value, sizeof length);
            model.Cells.push_back(null ? QString() : QString::fromUtf8(value + sizeof length, length));
        }
        ++rows;
    }
    cursor->close(st);
    // With captions the label goes above the table in one window; without, the table is the window.
    std::unique_ptr<QWidget> window;   // before the table: the table leaves it before it goes
    QTableView table;
    table.setModel(&model);
    if (captions.isEmpty()) {
        table.resize(1000, 700);
        table.show();
    } else {
        window = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(window.get());
        auto *label = new QLabel(captions, window.get());
        label->setWordWrap(true);
        column->addWidget(label);
        table.setParent(window.get());
        column->addWidget(&table, 1);
        window->resize(1000, 700);
        window->show();
    }
    QCoreApplication::processEvents();

    statement->free(st);
    transaction->commit(st);
    attachment->detach(st);
    for (IAttachment *other : held)
        other->detach(st);
    layout->release();
    columns->release();
    provider->release();
    return rows;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString captions;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--captions") == 0) {
        QFile file(QString::fromLocal8Bit(argv[2]));
        if (!file.open(QIODevice::ReadOnly))
            return 2;
        captions = QString::fromUtf8(file.readAll());
        first = 3;
    }
    if (argc < first + 2)
        return 2;
    QList<QByteArray> others;
    for (int i = first + 2; i < argc; ++i)
        others << argv[i];
    QFile script(QString::fromLocal8Bit(argv[first + 1]));
    if (!script.open(QIODevice::ReadOnly))
        return 2;
    QByteArray sql = script.readAll().trimmed();
    if (sql.endsWith(';'))
        sql.chop(1);
    IMaster *master = fb_get_master_interface();
    ThrowStatusWrapper st(master->getStatus());
    int rows = 0;
    try {
        rows = ShowRows(master, &st, argv[first], sql, others, captions);
    } catch (const FbException &error) {
        char text[1024];
        master->getUtilInterface()->formatStatus(text, sizeof text, error.getStatus());
        std::fprintf(stderr, "%s\n", text);
        rows = -1;
    }
    st.dispose();
    fb_shutdown(0, 0);
    std::printf("%d rows\n", rows);
    return rows >= 0 ? 0 : 1;
}
