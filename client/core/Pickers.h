#pragma once

#include "client/core/Modal.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace crm::client {

class WindowHost;

// What the pickers return. A caller writes the values into its own fields.
struct PickedCustomer
{
    QString code = {}; // CustCode
    QString name = {}; // Company
};

struct PickedCode
{
    QString text = {};      // the picked entry, or the entries of a multiple choice joined
    qint64 code = 0;        // F_Code of the current entry; 0 when the list had none
    QString attribute = {}; // its F_Name1: project group, hotel address, exchange rate
};

struct PickedGroup
{
    QString code = {}; // the group's code, trimmed
    QString name = {};
    QString project = {};
};

struct PickedFolder
{
    qint64 id = 0;
    QString name = {};
};

struct PickedExhibition
{
    QString code = {};
    QString name = {};
};

// Which contacts an export includes: 1 all, 2 main contacts only, 3 none.
struct PickedContactChoice
{
    int choice = 3;
};

struct PickedUsers
{
    QStringList names = {}; // in list order
};

// What a caller hands a picker.
struct CodePickRequest
{
    QString kind = {};         // the code table's item number: codeItemText(CodeKind)
    bool multiple = false;     // more than one entry may be picked
    QString current = {};      // the field's text
    QString projectGroup = {}; // limits the entries to those of a project group; empty: all
};

struct CustomerPickRequest
{
    QString extraCondition = {}; // appended to the picker's own condition
    // Set: the picker lists these customers instead of searching ("重复客户列表").
    QList<qint64> duplicates = {};
    // Set: branch mode; the customers the user selects become branches of this one, and the
    // picker returns nothing.
    qint64 branchParent = 0;
    QString branchParentName = {};
};

struct GroupPickRequest
{
    // Shows the project groups whose name contains it; unset: the main window's selection.
    std::optional<QString> projectGroup = {};
};

struct FolderPickRequest
{
};

struct ExhibitionPickRequest
{
    // The exhibitions window in its picking mode instead of the search dialog.
    bool fromManagement = false;
};

struct ContactChoiceRequest
{
    QString caption = {};   // empty: the dialog's own
    QStringList items = {}; // the three choices' texts; empty: the dialog's own
};

struct UsersPickRequest
{
    QStringList checked = {}; // names ticked when the picker opens
};

// A typed picker: a function that runs a modal window and returns the value picked, or nothing
// when the window was cancelled. The subsystem that builds the window fills the slot; a caller
// of an empty slot is told so loudly, since a field offering a picker that does not exist is a
// fault of the build.
template <class Result, class Request> class Picker
{
public:
    using Function = std::function<std::optional<Result>(WindowHost&, const Request&)>;

    explicit Picker(const char* name) : m_name(name) {}

    void set(Function run) { m_run = std::move(run); }
    bool registered() const { return bool(m_run); }

    // The picker over a dialog class: make(host, request) builds it (a std::unique_ptr), it is
    // shown through the dialog port (runModal), and extract(dialog) reads the value when the
    // dialog was accepted. extract may return a Result or a std::optional<Result>.
    template <class Make, class Extract> void setDialog(Make make, Extract extract)
    {
        m_run = [make = std::move(make), extract = std::move(extract)](
                    WindowHost& host, const Request& request) -> std::optional<Result> {
            auto dialog = make(host, request);
            using Dialog = typename decltype(dialog)::element_type;
            std::optional<Result> picked;
            runModal(dialog.release(), {}, [&](QDialog& d, int result) {
                if (result == QDialog::Accepted)
                    picked = extract(static_cast<Dialog&>(d));
            });
            return picked;
        };
    }

    std::optional<Result> operator()(WindowHost& host, const Request& request = {}) const
    {
        if (!m_run)
            throw std::logic_error(std::string("no picker registered for ") + m_name);
        return m_run(host, request);
    }

private:
    const char* m_name;
    Function m_run;
};

// Every picker of the client, one typed slot each.
struct Pickers
{
    Picker<PickedCustomer, CustomerPickRequest> customer{"customer"};
    Picker<PickedCode, CodePickRequest> code{"code"};
    Picker<PickedGroup, GroupPickRequest> group{"group"};
    Picker<PickedFolder, FolderPickRequest> favouriteFolder{"favourite folder"};
    Picker<PickedExhibition, ExhibitionPickRequest> exhibition{"exhibition"};
    Picker<PickedUsers, UsersPickRequest> users{"users"};
    Picker<PickedContactChoice, ContactChoiceRequest> contactChoice{"contact choice"};
};

} // namespace crm::client
