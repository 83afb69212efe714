#pragma once

#include "client/core/RecordKinds.h"

namespace crm::db {
class Dataset;
}

namespace crm::client {

class WindowHost;

// The add, edit and delete commands of every record kind and the batch review of customers.
// They work on the data module's shared datasets, so that the checks, messages and editors are
// the same wherever a record is added, edited or deleted.
class RecordCommands
{
public:
    explicit RecordCommands(WindowHost& host);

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
    int showEditor(RecordKind kind, EditorMode mode);

    WindowHost& m_host;
};

} // namespace crm::client
