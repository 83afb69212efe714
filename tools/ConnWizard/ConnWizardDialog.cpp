/*
 * Builds the connection dialog, where a provider combo switches a stacked widget between a SQLite
 * page with a file field and a PostgreSQL page with server, database, user and password fields.
 * The constructor fills the fields from the config file through load(). settings() turns the
 * current page's fields back into ConnectionSettings, and testConnection, createDatabase and save
 * all start from it. Relative SQLite paths are resolved against folder() both when shown and when
 * read back. Each action reports its outcome in a message box titled kCaption.
 */
#include "tools/ConnWizard/ConnWizardDialog.h"
#include "common/AppFolders.h"

#include "common/DbConfig.h"
#include "common/ui/Ports.h"
#include "database/Schema.h"
#include "database/Seed.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace crm::tools {

namespace {

// Shared by the dialog's window title and every message box it shows.
const QString kCaption = QStringLiteral("数据库连接配置");

QLineEdit* namedEdit(const QString& name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

// Wraps rather than being cut off when the dialog is narrower than its text.
QLabel* wrappedLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    return l;
}

QPushButton* namedButton(const QString& name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

// The edits are created with the dialog as parent and are reparented when layouts place them on
// the pages, so Qt ownership frees them with the dialog.
ConnWizardDialog::ConnWizardDialog(const QString& configPath, QWidget* parent)
    : QDialog(parent), m_config(configPath), m_provider(new QComboBox(this)),
      m_pages(new QStackedWidget(this)), m_file(namedEdit(QStringLiteral("Edit_File"), this)),
      m_server(namedEdit(QStringLiteral("Edit_Server"), this)),
      m_database(namedEdit(QStringLiteral("Edit_Database"), this)),
      m_user(namedEdit(QStringLiteral("Edit_User"), this)),
      m_password(namedEdit(QStringLiteral("Edit_Password"), this))
{
    setObjectName(QStringLiteral("Frm_ConnWizard"));
    setWindowTitle(kCaption);
    m_provider->setObjectName(QStringLiteral("C_Provider"));
    // Index 0 is SQLite and index 1 is PostgreSQL; load(), settings() and the page order in
    // m_pages all rely on this order.
    m_provider->addItem(QStringLiteral("SQLite 数据库文件（单机）"));
    m_provider->addItem(QStringLiteral("PostgreSQL 服务器（多人共用）"));
    m_password->setEchoMode(QLineEdit::Password);
    m_server->setPlaceholderText(QStringLiteral("db.example.com:5432"));
    // Wide enough for its example; the fuller hint is a line of its own below the field, where
    // it neither gets cut off nor vanishes as soon as something is typed.
    m_server->setMinimumWidth(
        m_server->fontMetrics().horizontalAdvance(m_server->placeholderText()) + 24);

    auto* sqlitePage = new QWidget(m_pages);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_file);
    auto* browseButton =
        namedButton(QStringLiteral("Btn_Browse"), QStringLiteral("浏览..."), sqlitePage);
    fileRow->addWidget(browseButton);
    auto* sqliteForm = new QFormLayout(sqlitePage);
    sqliteForm->addRow(QStringLiteral("数据库文件："), fileRow);
    sqliteForm->addRow(wrappedLabel(QStringLiteral("Lbl_FileHint"),
                                    QStringLiteral("相对路径以程序所在文件夹为准。"), sqlitePage));

    auto* pgPage = new QWidget(m_pages);
    auto* pgForm = new QFormLayout(pgPage);
    pgForm->addRow(QStringLiteral("服务器："), m_server);
    // The empty label puts the hint in the field column directly under the server edit.
    pgForm->addRow(QString(),
                   wrappedLabel(QStringLiteral("Lbl_ServerHint"),
                                QStringLiteral("主机名或地址，可带端口，如上例"), pgPage));
    pgForm->addRow(QStringLiteral("数据库："), m_database);
    pgForm->addRow(QStringLiteral("用户名："), m_user);
    pgForm->addRow(QStringLiteral("密码："), m_password);
    // The pages are added in the same order as the combo items, because the connection below
    // passes the combo index straight to setCurrentIndex.
    m_pages->addWidget(sqlitePage);
    m_pages->addWidget(pgPage);

    auto* test = namedButton(QStringLiteral("Btn_Test"), QStringLiteral("测试连接"), this);
    auto* create = namedButton(QStringLiteral("Btn_Create"), QStringLiteral("创建数据库"), this);
    auto* saveButton = namedButton(QStringLiteral("Btn_Save"), QStringLiteral("保存"), this);
    auto* cancel = namedButton(QStringLiteral("Btn_Cancel"), QStringLiteral("取消"), this);
    // Makes Enter trigger save.
    saveButton->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(test);
    buttons->addWidget(create);
    buttons->addStretch();
    buttons->addWidget(saveButton);
    buttons->addWidget(cancel);

    auto* top = new QFormLayout;
    top->addRow(QStringLiteral("数据库类型："), m_provider);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(wrappedLabel(
        QStringLiteral("Lbl_Config"),
        QStringLiteral("配置文件：") + QDir::toNativeSeparators(m_config.path()), this));
    layout->addLayout(top);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);

    connect(m_provider, &QComboBox::currentIndexChanged, m_pages, &QStackedWidget::setCurrentIndex);
    connect(browseButton, &QPushButton::clicked, this, &ConnWizardDialog::browse);
    connect(test, &QPushButton::clicked, this, &ConnWizardDialog::testConnection);
    connect(create, &QPushButton::clicked, this, &ConnWizardDialog::createDatabase);
    connect(saveButton, &QPushButton::clicked, this, &ConnWizardDialog::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // load() runs after the signals are connected, so setting the combo index there also switches
    // the page through the connection.
    load();
}

QString ConnWizardDialog::folder() const
{
    return dataFolderFor(m_config.path()); // where the programs look for a relative file
}

void ConnWizardDialog::load()
{
    // Rereads the file from disk; settingsFromConfig resolves a relative SQLite file against
    // folder().
    m_config.load();
    const db::ConnectionSettings s = settingsFromConfig(m_config, folder());
    // Any engine other than SQLite is shown on the PostgreSQL page; only the active engine's
    // fields are filled, and the other page's fields stay empty.
    const bool sqlite = s.engine == db::Engine::SQLite;
    m_provider->setCurrentIndex(sqlite ? 0 : 1);
    m_pages->setCurrentIndex(m_provider->currentIndex());
    if (sqlite) {
        // With folder /opt/crm, the file /opt/crm/data/crm.sqlite shows as data/crm.sqlite, while
        // /home/x/crm.sqlite starts with .. and so is shown absolute; an empty database shows the
        // default name crm.sqlite.
        const QString rel = QDir(folder()).relativeFilePath(s.database);
        m_file->setText(s.database.isEmpty()                  ? QStringLiteral("crm.sqlite")
                        : rel.startsWith(QLatin1String("..")) ? s.database
                                                              : rel);
    } else {
        m_server->setText(s.server);
        m_database->setText(s.database);
        m_user->setText(s.user);
        m_password->setText(s.password);
    }
}

db::ConnectionSettings ConnWizardDialog::settings() const
{
    db::ConnectionSettings s;
    if (m_provider->currentIndex() == 0) {
        s.engine = db::Engine::SQLite;
        const QString file = m_file->text().trimmed();
        // An empty field stays empty rather than becoming the folder itself, which lets
        // createDatabase reject it; data/crm.sqlite becomes folder()/data/crm.sqlite, and an
        // absolute path is kept as it is.
        s.database = file.isEmpty() ? QString() : QDir(folder()).absoluteFilePath(file);
    } else {
        s.engine = db::Engine::PostgreSQL;
        s.server = m_server->text().trimmed();
        s.database = m_database->text().trimmed();
        s.user = m_user->text().trimmed();
        // The password is not trimmed, so leading or trailing spaces in it are kept.
        s.password = m_password->text();
    }
    return s;
}

void ConnWizardDialog::browse()
{
    const QString file = ui::files().saveFileName(this, QStringLiteral("选择数据库文件"), folder(),
                                                  QStringLiteral("SQLite 数据库 (*.sqlite *.db)"));
    // An empty result leaves the field as it was.
    if (file.isEmpty())
        return;
    const QString rel = QDir(folder()).relativeFilePath(file);
    // Same rule as load(): a file outside folder() stays absolute, and anything inside it is
    // stored relative.
    m_file->setText(rel.startsWith(QLatin1String("..")) ? file : rel);
}

bool ConnWizardDialog::testConnection()
{
    db::Connection conn;
    QString error;
    // Opens a connection with the current fields and appends the open error's text to the warning.
    if (!conn.open(settings(), &error)) {
        ui::messageBox(this, kCaption, QStringLiteral("连接失败：") + error, QMessageBox::Warning);
        return false;
    }
    ui::messageBox(this, kCaption, QStringLiteral("连接成功！"), QMessageBox::Information);
    return true;
}

bool ConnWizardDialog::createDatabase()
{
    const db::ConnectionSettings s = settings();
    // Only the database name is checked, so for PostgreSQL an empty server or user is passed on as
    // it is.
    if (s.database.isEmpty()) {
        ui::messageBox(this, kCaption, QStringLiteral("请填写数据库。"), QMessageBox::Warning);
        return false;
    }
    // The steps run in order: create the empty database, open it, then initialize it. A failed
    // open is rethrown as DbError so it reaches the same warning as the other failures, and only
    // DbError is caught here.
    try {
        database::createEmptyDatabase(s);
        db::Connection conn;
        QString error;
        if (!conn.open(s, &error))
            throw db::DbError(error);
        database::initialize(conn);
    } catch (const db::DbError& e) {
        ui::messageBox(this, kCaption, QStringLiteral("创建数据库失败：") + e.message(),
                       QMessageBox::Warning);
        return false;
    }
    ui::messageBox(this, kCaption, QStringLiteral("数据库已创建。初始用户为“Admin”，密码为空。"),
                   QMessageBox::Information);
    return true;
}

bool ConnWizardDialog::save()
{
    // Updates m_config in memory first; if writing it to disk fails, the dialog stays open and
    // returns false.
    writeSettingsToConfig(m_config, settings(), folder());
    if (!m_config.save()) {
        ui::messageBox(this, kCaption, QStringLiteral("无法写入配置文件：") + m_config.path(),
                       QMessageBox::Warning);
        return false;
    }
    ui::messageBox(this, kCaption, QStringLiteral("配置已保存，请重新启动客户端。"),
                   QMessageBox::Information);
    // Closes with Accepted, which main turns into exit status 0.
    accept();
    return true;
}

} // namespace crm::tools
