#pragma once

#include "client/core/CustomerViews.h"
#include "client/core/TFrm_Data.h"
#include "client/main/TFrm_Main.h"
#include "common/ui/DataGrid.h"

#include <QDialog>
#include <QMap>
#include <QVariant>
#include <QWidget>

#include <optional>
#include <vector>

namespace crm::test {

// The customer information centre as the main window and the record commands see it: captioned
// "客户信息", a customer grid over Qry_Cust whose selection the batch commands read, tabs.
class StandInCentre : public QWidget, public client::CustomerCentreView
{
public:
    explicit StandInCentre(client::TFrm_Data& data, const QString& caption = "客户信息");
    ~StandInCentre() override;

    int selectedCount() const override { return grid->selectedCount(); }
    void setTabCaption(const QString& tab, const QString& caption) override
    {
        captions[tab] = caption;
    }
    QString tabCaption(const QString& tab) const override { return captions.value(tab); }
    ui::DataGrid* customerGrid() const override { return grid; }
    ui::DataGrid* contactGrid() const override { return contacts; }
    void clearViewOnOpen() override { viewOnOpen = false; }
    bool opensForViewing() const override { return viewing; }
    void reopenProjectList() override { ++projectListReopened; }
    // 全选 when wholeSelection is set, else the grid's selected rows.
    std::vector<qint64> selectedCodes() const override;

    client::TFrm_Data& data;
    ui::DataGrid* grid;
    ui::DataGrid* contacts;
    QMap<QString, QString> captions;
    bool viewOnOpen = true;
    bool viewing = false; // what opensForViewing answers
    int projectListReopened = 0;
    std::optional<std::vector<qint64>> wholeSelection;
};

// A customer editor that is open: registered with the data module while it lives.
class StandInCustomerEditor : public QDialog, public client::CustomerEditorView
{
public:
    StandInCustomerEditor(client::TFrm_Data& data, bool adding, bool saveEnabled,
                          const QString& company);
    ~StandInCustomerEditor() override;

    void setTabCaption(const QString& tab, const QString& caption) override
    {
        captions[tab] = caption;
    }
    bool isAdding() const override { return adding; }
    bool saveEnabled() const override { return saveOn; }
    QString companyName() const override { return company; }

    client::TFrm_Data& data;
    bool adding;
    bool saveOn;
    QString company;
    QMap<QString, QString> captions;
};

// Stand-ins for the windows the main window's commands open and its routines: each showing
// or run is recorded with the argument the command handed over.
class WindowRecorder
{
public:
    struct Opened
    {
        QString windowClass;
        QVariant argument;
    };

    explicit WindowRecorder(client::TFrm_Main& main) : m_main(main) {}
    // A plain dialog named after the class; the scripted dialog port decides its result.
    void modal(const QString& windowClass);
    void modals(const QStringList& windowClasses);
    void child(const QString& windowClass);
    // A routine recorded under its command's name.
    void routine(const QString& command);
    QStringList classes() const;
    void clear() { opened.clear(); }

    std::vector<Opened> opened;

private:
    client::TFrm_Main& m_main;
};

} // namespace crm::test
