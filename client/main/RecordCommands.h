#pragma once

#include <QString>

#include <array>

namespace crm::db {
class Dataset;
}

namespace crm::client {

class TFrm_Main;

// Every kind of record that hangs off a customer, and the customer itself.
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
    Hotel,
    Other,
    Finance
};

struct RecordKindInfo
{
    RecordKind kind;
    const char* addName; // the three commands' action names and captions
    const char* addCaption;
    const char* editName;
    const char* editCaption;
    const char* delName;
    const char* delCaption;
    const char* dataset;        // the data module's dataset the commands work on
    const char* editor;         // the editor window's class
    const char* unsavedWarning; // adding while a new customer is not saved yet
    const char* deleteQuestion;
};

constexpr int kRecordKindCount = 13;
const std::array<RecordKindInfo, kRecordKindCount>& recordKinds();
const RecordKindInfo& recordKindInfo(RecordKind kind);

// The add, edit and delete commands of every record kind and the batch review of customers.
// They work on the data module's shared datasets, so that the checks, messages and editors are
// the same wherever a record is added, edited or deleted.
class RecordCommands
{
public:
    explicit RecordCommands(TFrm_Main& main);

    void add(RecordKind kind);
    void edit(RecordKind kind);
    void remove(RecordKind kind);
    // "批量审核" (approve) and "批量驳回": the centre's selected customers, or the current one.
    void batchReview(bool approve);

private:
    db::Dataset& dataset(RecordKind kind) const;
    bool centreIsActive() const;
    void addCustomer();
    void editCustomer();
    void removeCustomer();
    int showEditor(RecordKind kind, int mode);

    TFrm_Main& m_main;
};

} // namespace crm::client
