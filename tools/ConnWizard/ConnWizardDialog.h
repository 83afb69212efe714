#pragma once

#include "common/IniFile.h"
#include "common/db/Connection.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace crm::tools {

// The configuration program the client offers when it cannot connect: chooses the engine and
// the database, tests the connection, creates and seeds a new database, and writes the DBConn
// section of Config.ini (values scrambled as the programs read them).
class ConnWizardDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ConnWizardDialog(const QString& configPath, QWidget* parent = nullptr);

    // The settings the fields describe; a relative SQLite file is taken from the config's folder.
    db::ConnectionSettings settings() const;

public Q_SLOTS:
    bool testConnection();
    bool createDatabase();
    bool save();

private:
    void load();
    void browse();
    QString folder() const;

    IniFile m_config;
    QComboBox* m_provider;
    QStackedWidget* m_pages;
    QLineEdit* m_file;
    QLineEdit* m_server;
    QLineEdit* m_database;
    QLineEdit* m_user;
    QLineEdit* m_password;
};

} // namespace crm::tools
