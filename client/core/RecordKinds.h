#pragma once

#include "client/core/Domain.h"

#include <optional>
#include <span>

// One descriptor per record kind and one per summary. The main window's command table, the
// record commands, the navigation bar and menus, the module switches and the data module's
// detail datasets are all built from these, so that a kind or a summary is described once.
namespace crm::client {

// The customer and every kind of record that hangs off a customer, in the order of the
// related-record tabs (customer and memos have none).
enum class RecordKind {
    Customer,
    Contact,
    Schedule,
    Daily,
    Exhibit,
    HuiKan,
    Person,
    Communion,
    ExhibitTool,
    Build,
    Other,
    Hotel,
    Finance,
    Event,         // the modification log: a tab, no commands
    BranchCompany, // branch companies: a tab, no commands of their own
};

// One of a kind's three commands: action name, caption and the right that enables it (none of
// its own when empty).
struct RecordCommandName
{
    const char* name = nullptr; // null: the kind has no such command
    const char* caption = nullptr;
    std::optional<Right> right = {};
};

// A related-record tab of the customer information centre and of the customer editor.
struct RelatedTabInfo
{
    const char* centreTab = nullptr; // null: the kind has no tab
    const char* editorTab = nullptr;
    const char* label = nullptr; // caption without a count
    bool openOnScroll = true;    // the contacts are opened by whoever sets their statement
};

struct RecordKindInfo
{
    RecordKind kind;
    RecordCommandName add = {}, edit = {}, del = {};
    bool serviceRecord = false;        // plain users need "only manages exhibition services"
    std::optional<Module> module = {}; // the module switch that offers the kind; empty: always
    const char* dataset = nullptr;     // the data module's dataset (datasets::) the commands use
    const char* table = nullptr;
    const char* key = nullptr;  // stable order until a window sets its own statement
    const char* link = nullptr; // the column holding the customer's code; null: not a detail
    const char* exhibitionLink = nullptr; // the column naming the exhibition; null: none
    const char* nameCopy = nullptr;       // the column copying the customer's company name
    const char* editor = nullptr;         // the editor window's class
    const char* listWindow = nullptr;     // the window that lists the records
    RelatedTabInfo tab = {};
    const char* unsavedWarning = nullptr; // adding while a new customer is not saved yet
    const char* deleteQuestion = nullptr;

    bool hasCommands() const { return add.name != nullptr; }
    bool isDetail() const { return link != nullptr; }
};

std::span<const RecordKindInfo> recordKinds();
const RecordKindInfo& recordKindInfo(RecordKind kind);

// A column that refers to a customer by its code or to an exhibition by its name.
struct Reference
{
    const char* table;
    const char* column;
    bool purged; // the rows go with the customer when it is purged from the recycle bin
};

// Every column holding a customer's code besides Custom.CustCode itself: the links of the
// record kinds (branches included) and of the tables that are no record kind. A new code
// moves them all; a purge deletes the rows of those marked purged, in one transaction.
std::span<const Reference> customerCodeReferences();
// Every column naming an exhibition besides T_Exhibition.ExhibitionName: the service records',
// the persons' and the pictures'. A rename carries them along; a named exhibition stays.
std::span<const Reference> exhibitionNameReferences();
// Columns that hold exhibition names as free text (a customer's interests): no reference.
std::span<const Reference> exhibitionNamesAsText();

// A service summary: its command, the command's caption and that of its menu and navigation
// entries, its child window, the right that enables it and the module that shows it.
struct SummaryInfo
{
    const char* name;
    const char* caption;
    const char* entry;
    const char* window;
    Right right;
    Module module;
};

std::span<const SummaryInfo> summaries();

} // namespace crm::client
