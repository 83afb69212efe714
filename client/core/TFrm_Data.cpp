#include "client/core/TFrm_Data.h"

#include "client/core/ChangeNotices.h"
#include "client/core/Domain.h"
#include "client/core/RecordKinds.h"
#include "client/core/Termination.h"
#include "common/AddressService.h"
#include "common/DbConfig.h"
#include "common/Scramble.h"
#include "common/SqlHelpers.h"
#include "common/ui/Ports.h"

#include <QDir>
#include <QFileInfo>

#include <vector>

namespace crm::client {

namespace {

TFrm_Data* g_instance = nullptr;

// The related-record tabs, in the order the windows show them: the record kinds that hang
// off the current customer.
const std::vector<const RecordKindInfo*>& kDetails()
{
    static const std::vector<const RecordKindInfo*> list = [] {
        std::vector<const RecordKindInfo*> out;
        for (const RecordKindInfo& k : recordKinds())
            if (k.isDetail())
                out.push_back(&k);
        return out;
    }();
    return list;
}

QString name(const char* latin1)
{
    return QString::fromLatin1(latin1);
}

// Besides the record kinds' own datasets.
const char* const kOtherDatasets[] = {
    datasets::Qry_Exhibition,  datasets::Qry_Custom,    datasets::Qry_Temp,
    datasets::Q_Temp,          datasets::Qry_Str,       datasets::Qry_CStr,
    datasets::Qry_Sql,         datasets::Qry_Del,       datasets::Qry_Print,
    datasets::Qry_Report,      datasets::Qry_FieldShow, datasets::Qry_Import,
    datasets::Qry_SoftInfo,    datasets::Qry_Post,      datasets::Qry_Show,
    datasets::Qry_ShowContact, datasets::Qry_Other,     datasets::Qry_HY,
    datasets::Qry_Type,        datasets::Qry_From,      datasets::Qry_Country,
    datasets::Qry_Province,    datasets::Qry_zw,        datasets::Qry_Depart,
};

const QString kConnectFailed = QStringLiteral("连接数据库失败...");
constexpr int kCommandTimeoutMs = 60000;

} // namespace

const QStringList& TFrm_Data::datasetNames()
{
    static const QStringList names = [] {
        QStringList n;
        for (const RecordKindInfo& k : recordKinds())
            if (!k.isDetail())
                n << name(k.dataset);
        for (const char* o : kOtherDatasets)
            n << name(o);
        for (const RecordKindInfo* d : kDetails())
            n << name(d->dataset);
        return n;
    }();
    return names;
}

const QList<TFrm_Data::RelatedTab>& TFrm_Data::relatedTabs()
{
    static const QList<RelatedTab> tabs = [] {
        QList<RelatedTab> t;
        for (const RecordKindInfo* d : kDetails())
            t << RelatedTab{name(d->tab.centreTab), name(d->tab.editorTab)};
        return t;
    }();
    return tabs;
}

TFrm_Data::TFrm_Data(const QString& programFolder, QObject* parent)
    : TFrm_Data(programFolder, QDir(programFolder).absoluteFilePath(QStringLiteral("Config.ini")),
                programFolder, parent)
{
}

TFrm_Data::TFrm_Data(const QString& programFolder, const QString& configFile,
                     const QString& dataFolder, QObject* parent)
    : QObject(parent), m_folder(programFolder), m_dataFolder(dataFolder), m_config(configFile)
{
    setObjectName(QStringLiteral("Frm_Data"));
    m_config.load(); // a missing file reads as empty values: the first attempt then fails
    for (const QString& name : datasetNames()) {
        auto* ds = new db::Dataset(&m_conn, this);
        ds->setObjectName(name);
    }
    db::Dataset& cust = dataset(datasets::Qry_Cust);
    for (const RecordKindInfo* d : kDetails()) {
        db::Dataset& detail = dataset(name(d->dataset));
        detail.setSql(
            QStringLiteral("select * from %1 where %2=:CustCode order by %3")
                .arg(QLatin1String(d->table), QLatin1String(d->link), QLatin1String(d->key)));
        detail.setMaster(&cust);
    }
    // Connected after the details' own links, so that they have re-read their rows for the
    // new customer before the tabs are captioned with their counts.
    connect(&cust, &db::Dataset::masterRowChanged, this, &TFrm_Data::onCustScroll);
    connect(&cust, &db::Dataset::afterRefresh, this, &TFrm_Data::onCustRefresh);
    connect(&ChangeNotices::instance(), &ChangeNotices::recordsChanged, this,
            &TFrm_Data::onRecordsChanged);
    g_instance = this;
}

TFrm_Data::~TFrm_Data()
{
    if (g_instance == this)
        g_instance = nullptr;
    if (defaultConnection() == &m_conn)
        setDefaultConnection(nullptr);
    // Datasets are children: delete them while the connection they use still exists.
    qDeleteAll(findChildren<db::Dataset*>(QString(), Qt::FindDirectChildrenOnly));
}

TFrm_Data* TFrm_Data::instance()
{
    return g_instance;
}

db::Dataset& TFrm_Data::dataset(const QString& name) const
{
    auto* ds = findChild<db::Dataset*>(name, Qt::FindDirectChildrenOnly);
    if (!ds)
        throw db::DbError(QStringLiteral("no dataset named ") + name);
    return *ds;
}

bool TFrm_Data::open(const Progress& progress, QString* error)
{
    if (progress)
        progress(QStringLiteral("正在连接数据库,请等待..."));
    return m_conn.open(m_settings, error);
}

bool TFrm_Data::connectDatabase(const Progress& progress)
{
    m_conn.close();
    m_settings = settingsFromConfig(m_config, m_dataFolder);
    m_isInternet = m_config.readInteger(QStringLiteral("config"), QStringLiteral("IsInternet"), -1);
    m_ipUrl = m_config.readString(QStringLiteral("config"), QStringLiteral("IpUrl"));

    QString reason;
    bool ok = open(progress, &reason);
    if (!ok && m_isInternet == 1) {
        if (progress)
            progress(QStringLiteral("连接失败,正在从网络上读取新IP进行连接,请稍候..."));
        const AddressReply reply = fetchServerAddress(m_ipUrl);
        if (!reply.ok) {
            reason += QStringLiteral("\n") + m_ipUrl + QStringLiteral("ip.asp: ") + reply.error;
        } else {
            m_settings.server = reply.address;
            ok = m_conn.open(m_settings, &reason);
            if (ok) {
                // Scrambled like every DBConn value, so that the next start reads it back.
                m_config.writeString(QStringLiteral("DBConn"), QStringLiteral("Server"),
                                     ScrambleConfigValue(reply.address));
            }
        }
        if (!ok)
            return askToReconfigure(progress, true, reason);
    } else if (!ok) {
        if (progress)
            progress(kConnectFailed);
        return askToReconfigure(progress, false, reason);
    }

    // Connected, but the program writes: a read-only database is a failed connection, and a
    // schema of another version than this build's is refused outright (crmdb migrates it).
    if (m_conn.isReadOnly()) {
        const QString why = db::readOnlyMessage(m_settings);
        m_conn.close();
        if (progress)
            progress(kConnectFailed);
        return askToReconfigure(progress, false, why);
    }
    const QString schema = db::schemaVersionProblem(m_conn);
    if (!schema.isEmpty()) {
        m_conn.close();
        ui::ShowMsg(schema, ui::MsgError);
        requestTermination();
        return false;
    }

    m_connected = true;
    if (!m_conn.isSqlite()) {
        // Every statement of the client is cut off after 60 s rather than hanging the window
        // (SQLite waits only for locks, bounded by its busy time-out).
        ExecSqlQuiet(QStringLiteral("set statement_timeout = %1").arg(kCommandTimeoutMs), m_conn);
    }
    setDefaultConnection(&m_conn);
    OpenSql(QStringLiteral("select * from Info"), dataset(datasets::Qry_Custom));
    return true;
}

bool TFrm_Data::askToReconfigure(const Progress& progress, bool showFailureOnYes,
                                 const QString& reason)
{
    ui::MessageRequest question;
    question.caption = QStringLiteral("失败");
    question.text = QStringLiteral("连接数据库失败,是否要重新配置数据库?");
    question.detail = reason; // which server or file, and what the engine said
    question.icon = QMessageBox::Information;
    question.buttons = QMessageBox::Yes | QMessageBox::No;
    const auto answer = ui::messages().show(question);
    if (answer == QMessageBox::Yes) {
        if (showFailureOnYes && progress)
            progress(kConnectFailed);
        // A missing ConnWizard simply starts nothing; the program ends all the same.
        // Told which file when it is not the one beside the programs.
        const bool beside =
            QFileInfo(m_config.path()) ==
            QFileInfo(QDir(m_folder).absoluteFilePath(QStringLiteral("Config.ini")));
        ui::desktop().startProgram(
            QDir(m_folder).absoluteFilePath(QStringLiteral("ConnWizard")),
            beside ? QStringList() : QStringList{QStringLiteral("--config"), m_config.path()});
    }
    requestTermination();
    return false;
}

void TFrm_Data::onRecordsChanged(RecordKind kind, qint64 key, qint64 custCode)
{
    Q_UNUSED(key);
    db::Dataset& cust = dataset(datasets::Qry_Cust);
    if (custCode <= 0 || !cust.isOpen() || cust.state() != db::Dataset::State::Browse)
        return;
    const QString code = QStringLiteral("CustCode");
    const int column = cust.fieldIndex(code);
    int row = -1;
    for (int r = 0; column >= 0 && r < cust.recordCount(); ++r)
        if (cust.valueAt(r, column).toLongLong() == custCode)
            row = r;
    if (row < 0)
        return; // not listed: whoever adds a customer to the list decides where it goes
    try {
        const db::Dataset::Bookmark current = cust.bookmark();
        const bool isCurrent = cust.recNo() == row + 1;
        // The row shows what is stored now: its main contact, name, flags.
        cust.refreshRow(code, custCode);
        if (!isCurrent) {
            cust.gotoBookmark(current);
            return;
        }
        // The current customer's tabs (the centre's and the editor's) show its records.
        for (const RecordKindInfo* d : kDetails()) {
            db::Dataset& ds = dataset(name(d->dataset));
            if (d->kind == kind && ds.isOpen())
                ds.requery();
        }
        captionTabs();
    } catch (const db::DbError& e) {
        // The write stands; the screen could not follow it, and says so.
        ui::ShowMsg(db::userMessage(e.message(), m_conn.settings()), ui::MsgError);
    }
}

void TFrm_Data::onCustScroll()
{
    if (!m_centre)
        return;
    const int selected = m_centre->selectedCount();
    if (m_panels)
        m_panels->setPanelText(2, QStringLiteral("当前选中 %1 条记录").arg(selected));

    if (selected >= 2) {
        // Details of one customer mean nothing for a selection; the captions keep their text.
        for (const RecordKindInfo* d : kDetails())
            if (d->tab.openOnScroll)
                dataset(name(d->dataset)).close();
        return;
    }

    for (const RecordKindInfo* d : kDetails()) {
        db::Dataset& ds = dataset(name(d->dataset));
        if (d->tab.openOnScroll && !ds.isOpen() && !ds.sql().isEmpty()) {
            try {
                ds.open();
            } catch (const db::DbError& e) {
                ui::ShowMsg(db::userMessage(e.message(), m_conn.settings()), ui::MsgError);
            }
        }
    }
    captionTabs();
}

void TFrm_Data::captionTabs()
{
    if (!m_centre)
        return;
    for (const RecordKindInfo* d : kDetails()) {
        const db::Dataset& ds = dataset(name(d->dataset));
        const int count = ds.isOpen() ? ds.recordCount() : 0;
        QString caption = QString::fromUtf8(d->tab.label);
        if (count > 0)
            caption += QStringLiteral("[%1]").arg(count);
        m_centre->setTabCaption(name(d->tab.centreTab), caption);
        if (m_editor)
            m_editor->setTabCaption(name(d->tab.editorTab), caption);
    }
}

void TFrm_Data::onCustRefresh()
{
    if (!m_panels)
        return;
    m_panels->setPanelText(
        1, QStringLiteral("当前共有 %1 条客户记录").arg(dataset(datasets::Qry_Cust).recordCount()));
    m_panels->setPanelText(2, QStringLiteral("当前共有0条客户被选中"));
}

} // namespace crm::client
