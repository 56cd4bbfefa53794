// The plainest window program over a statement: Qt's widgets and Firebird's own interface alone. It
// attaches the database as isql-fb does (and any further databases named, held until the end, as the
// program holds its area database), runs the statement of a script file, puts every row's columns as
// text into a table widget, shows it, lets it paint once and ends. The window and start benchmarks
// time it beside the program doing the same work: their floor.
//   plain_window DATABASE SCRIPT [DATABASE...]   prints "<rows> rows"; exit code 0 when the statement ran
#include <firebird/Interface.h>

#include <QApplication>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QTableWidget>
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

int ShowRows(IMaster *master, ThrowStatusWrapper *st, const char *database, const QByteArray &sql,
             const QList<QByteArray> &others)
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

    QTableWidget table(0, int(count));
    QStringList titles;
    for (unsigned i = 0; i < count; ++i)
        titles << QString::fromUtf8(columns->getAlias(st, i));
    table.setHorizontalHeaderLabels(titles);
    IResultSet *cursor = statement->openCursor(st, transaction, nullptr, nullptr, layout, 0);
    QByteArray message(int(layout->getMessageLength(st)), 0);
    int rows = 0;
    while (cursor->fetchNext(st, message.data()) == IStatus::RESULT_OK) {
        // Rows are added a block at a time: one at a time, the header would lay out its sections anew
        // for every row.
        if (rows == table.rowCount())
            table.setRowCount(rows + 4096);
        for (unsigned i = 0; i < count; ++i) {
            qint16 null = 0;
            quint16 length = 0;
            std::memcpy(&null, message.constData() + layout->getNullOffset(st, i), sizeof null);
            const char *value = message.constData() + layout->getOffset(st, i);
            std::memcpy(&length, value, sizeof length);
            table.setItem(rows, int(i), new QTableWidgetItem(null ? QString()
                                                                  : QString::fromUtf8(value + sizeof length, length)));
        }
        ++rows;
    }
    cursor->close(st);
    table.setRowCount(rows);
    table.resize(1000, 700);
    table.show();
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
    if (argc < 3)
        return 2;
    QList<QByteArray> others;
    for (int i = 3; i < argc; ++i)
        others << argv[i];
    QFile script(QString::fromLocal8Bit(argv[2]));
    if (!script.open(QIODevice::ReadOnly))
        return 2;
    QByteArray sql = script.readAll().trimmed();
    if (sql.endsWith(';'))
        sql.chop(1);
    IMaster *master = fb_get_master_interface();
    ThrowStatusWrapper st(master->getStatus());
    int rows = 0;
    try {
        rows = ShowRows(master, &st, argv[1], sql, others);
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
