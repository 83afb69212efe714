#pragma once

#include <QString>

// What the data module needs from the windows that show the shared customer list, so that it
// captions their tabs and status panels without knowing the windows themselves.
namespace crm::client {

// The thirteen related-record tabs (Tab_Contact ... Tab_FCust) of a window.
class TabCaptionSink
{
public:
    virtual ~TabCaptionSink() = default;
    virtual void setTabCaption(const QString& tabName, const QString& caption) = 0;
};

// The customer information centre: its tabs and the rows selected in its customer grid.
class CustomerCentreView : public TabCaptionSink
{
public:
    virtual int selectedCount() const = 0;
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
