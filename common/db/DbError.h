#pragma once

#include <QString>

#include <stdexcept>

namespace crm::db {

// A failed statement: the engine's message and the statement that failed.
class DbError : public std::runtime_error
{
public:
    DbError(QString message, QString statement = {})
        : std::runtime_error(message.toStdString()), m_message(std::move(message)),
          m_statement(std::move(statement))
    {
    }
    const QString& message() const { return m_message; }
    const QString& statement() const { return m_statement; }

private:
    QString m_message;
    QString m_statement;
};

} // namespace crm::db
