#pragma once

#include <QString>

#include <vector>

namespace crm::ui {
class DataGrid;
}

// What the data module and the record commands need from the windows that show the shared
// customer list, so that they reach those windows without knowing their classes.
namespace crm::client {

// The thirteen related-record tabs (Tab_Contact ... Tab_FCust) of a window.
class TabCaptionSink
{
public:
    virtual ~TabCaptionSink() = default;
    virtual void setTabCaption(const QString& tabName, const QString& caption) = 0;
};

// The customer information centre: its tabs, its two grids and the rows selected in the
// customer grid. The batch commands act on that selection, so it is read from the grid itself.
class CustomerCentreView : public TabCaptionSink
{
public:
    virtual int selectedCount() const = 0;
    virtual QString tabCaption(const QString& tabName) const = 0;
    virtual ui::DataGrid* customerGrid() const = 0; // Grid_Cust over Qry_Cust
    virtual ui::DataGrid* contactGrid() const = 0;  // Grid_Contact over Qry_Contact
    // An edit that found no customer must not leave the centre opening the editor later.
    virtual void clearViewOnOpen() = 0;
    // The list's double click asked the editor it opens to show the customer for viewing.
    virtual bool opensForViewing() const = 0;
    // Re-reads the project-group list (the centre's own customer query); errors are its own.
    virtual void reopenProjectList() = 0;
    // The customer numbers batch commands act on: with 全选 every customer of the list's
    // selection (read or not), else the rows selected in the customer grid; none: empty.
    // Throws DbError.
    virtual std::vector<qint64> selectedCodes() const = 0;
    // Rebuilds the customer grid's columns itself, with the columns the window adds to the
    // configured ones (距释放天数); false: the caller builds them from the configuration.
    virtual bool rebuildOwnCustomerColumns() { return false; }
};

// An open customer editor, as the record commands check it before adding a related record.
class CustomerEditorView : public TabCaptionSink
{
public:
    virtual bool isAdding() const = 0;    // opened in mode 1 and not yet saved and closed
    virtual bool saveEnabled() const = 0; // "保存(&S)": a new customer not saved yet
    virtual QString companyName() const = 0;
};

// The main window's status bar.
class StatusPanels
{
public:
    virtual ~StatusPanels() = default;
    virtual void setPanelText(int panel, const QString& text) = 0;
    virtual QString panelText(int panel) const = 0;
};

} // namespace crm::client
