#pragma once

#include "client/core/CustomerViews.h"
#include "client/core/RecordKinds.h"
#include "common/IniFile.h"
#include "common/db/Connection.h"
#include "common/db/Dataset.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

namespace crm::client {

// The data module: the program's one connection, Config.ini kept open for the whole run, the
// shared customer list Qry_Cust with its detail datasets (each bound to the current customer
// through the parameter CustCode), the company record and the scratch queries that windows
// use by name, one statement at a time.
class TFrm_Data : public QObject
{
    Q_OBJECT
public:
    using Progress = std::function<void(const QString&)>;

    // programFolder holds Config.ini and ConnWizard; the file is opened here and kept.
    explicit TFrm_Data(const QString& programFolder, QObject* parent = nullptr);
    // Config.ini elsewhere (the user's folders of an installed copy): a relative SQLite file
    // is taken from dataFolder, and ConnWizard is told which file to write.
    TFrm_Data(const QString& programFolder, const QString& configFile, const QString& dataFolder,
              QObject* parent = nullptr);
    ~TFrm_Data() override;
    static TFrm_Data* instance(); // the one alive, or null

    // The start-up connection: Config.ini's DBConn values, the address-service retry when
    // config/IsInternet is 1, and on failure (a read-only database too) the offer to start
    // ConnWizard followed by a termination request. A database whose schema version is not
    // this build's is refused with a message and a termination request. Loads the company
    // record (Qry_Custom) when connected.
    bool connectDatabase(const Progress& progress = {});

    db::Connection& connection() { return m_conn; } // ADOConnection1
    IniFile& config() { return m_config; }
    bool connected() const { return m_connected; }
    QString programFolder() const { return m_folder; }
    int isInternet() const { return m_isInternet; }
    QString ipUrl() const { return m_ipUrl; }
    const db::ConnectionSettings& settings() const { return m_settings; }

    // Qry_Cust, Qry_Contact, ..., Qry_Temp: every dataset of the module by its name.
    db::Dataset& dataset(const QString& name) const;
    static const QStringList& datasetNames();

    // The windows the customer scroll and refresh handling captions; null when not open. The
    // centre and an open customer editor register here, so other windows reach them too.
    void setCentre(CustomerCentreView* centre) { m_centre = centre; }
    CustomerCentreView* centre() const { return m_centre; }
    void setCustomerEditor(CustomerEditorView* editor) { m_editor = editor; }
    CustomerEditorView* customerEditor() const { return m_editor; }
    void setStatusPanels(StatusPanels* panels) { m_panels = panels; }
    StatusPanels* statusPanels() const { return m_panels; } // the main window's, or null

    // The related-record tabs in display order: the centre's tab name and the editor's.
    struct RelatedTab
    {
        QString centreTab;
        QString editorTab;
    };
    static const QList<RelatedTab>& relatedTabs();

private:
    bool open(const Progress& progress, QString* error);
    // reason: the engine's own words for the failure, shown as the question's detail.
    bool askToReconfigure(const Progress& progress, bool showFailureOnYes, const QString& reason);
    void onCustScroll();
    void onCustRefresh();
    // A committed write: the listed customer's row and, for the current customer, the tabs
    // of the written kind show what is stored now.
    void onRecordsChanged(RecordKind kind, qint64 key, qint64 custCode);
    void captionTabs(); // the related tabs' captions with their record counts

    QString m_folder;
    QString m_dataFolder;
    IniFile m_config;
    db::Connection m_conn;
    db::ConnectionSettings m_settings;
    int m_isInternet = -1;
    QString m_ipUrl;
    bool m_connected = false;
    CustomerCentreView* m_centre = nullptr;
    CustomerEditorView* m_editor = nullptr;
    StatusPanels* m_panels = nullptr;
};

} // namespace crm::client
