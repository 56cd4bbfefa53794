#pragma once
#include <QByteArray>
#include <QString>
#include <exception>

// The exception of the dataset layer: a failed field conversion, a missing field, a database
// failure. The message is the text a caller shows after its own words.
class EDatabaseError : public std::exception {
public:
    explicit EDatabaseError(const QString &message) : FMessage(message), FUtf8(message.toUtf8()) {}
    const QString &Message() const { return FMessage; }
    const char *what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// A value that does not convert to the field's type ("'abc' is not a valid integer value").
class EConvertError : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

// The message of any exception a caller caught: our own text, else what() as UTF-8.
QString ExceptionMessage(const std::exception &error);
