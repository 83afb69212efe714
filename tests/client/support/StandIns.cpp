/*
 * StandInCentre and StandInCustomerEditor register themselves with the data module when they are
 * built. On destruction they clear that registration only if it still points at them, so a newer
 * one is kept. WindowRecorder puts factories into the frame's window registry. Each factory
 * appends the class or command and its argument to opened, then returns a plain widget named after
 * the class.
 */
#include "tests/client/support/StandIns.h"

#include <QVBoxLayout>

namespace crm::test {

StandInCentre::StandInCentre(client::TFrm_Data& d, const QString& caption)
    : data(d), grid(new ui::DataGrid(this)), contacts(new ui::DataGrid(this))
{
    setWindowTitle(caption);
    grid->setObjectName("Grid_Cust");
    grid->setDataset(&data.dataset("Qry_Cust"));
    contacts->setObjectName("Grid_Contact");
    contacts->setDataset(&data.dataset("Qry_Contact"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid);
    layout->addWidget(contacts);
    // The centre registers itself last, once both grids have their datasets.
    data.setCentre(this);
}

StandInCentre::~StandInCentre()
{
    // If another centre has registered since, this one leaves that registration alone.
    if (data.centre() == this)
        data.setCentre(nullptr);
}

std::vector<qint64> StandInCentre::selectedCodes() const
{
    // When set, wholeSelection overrides the grid's selection entirely.
    if (wholeSelection)
        return *wholeSelection;
    std::vector<qint64> codes;
    const db::Dataset& list = data.dataset("Qry_Cust");
    const int col = list.fieldIndex("CustCode");
    // Each selected bookmark is mapped to its row. A bookmark whose row is gone (-1), or a dataset
    // with no CustCode column, adds nothing: two selected rows where one has since been removed
    // give one code.
    for (const qint64 b : grid->selectedBookmarks())
        if (const int row = list.rowOfBookmark(b); row >= 0 && col >= 0)
            codes.push_back(list.valueAt(row, col).toLongLong());
    return codes;
}

StandInCustomerEditor::StandInCustomerEditor(client::TFrm_Data& d, bool a, bool s, const QString& c)
    : data(d), adding(a), saveOn(s), company(c)
{
    data.setCustomerEditor(this);
}

StandInCustomerEditor::~StandInCustomerEditor()
{
    // The same rule as the centre: clear the registration only if it is still this editor.
    if (data.customerEditor() == this)
        data.setCustomerEditor(nullptr);
}

void WindowRecorder::modal(const QString& windowClass)
{
    // The factory captures this, so the recorder must outlive every call the frame makes to it.
    m_main.windows().setModal(windowClass,
                              [this, windowClass](client::WindowHost&, const QVariant& argument) {
                                  opened.push_back({windowClass, argument});
                                  // The dialog has no parent and is named after the class, so
                                  // tests can find it by objectName.
                                  auto* dialog = new QDialog;
                                  dialog->setObjectName(windowClass);
                                  return dialog;
                              });
}

void WindowRecorder::modals(const QStringList& windowClasses)
{
    for (const QString& c : windowClasses)
        modal(c);
}

void WindowRecorder::child(const QString& windowClass)
{
    m_main.windows().setChild(windowClass, [this, windowClass](client::WindowHost&) {
        opened.push_back({windowClass, {}});
        auto* w = new QWidget;
        w->setObjectName(windowClass);
        w->setWindowTitle(windowClass);
        return w;
    });
}

void WindowRecorder::routine(const QString& command)
{
    m_main.windows().setRoutine(command, [this, command](client::WindowHost&) {
        // Nothing opens; the run is only recorded, with an empty argument.
        opened.push_back({command, {}});
    });
}

QStringList WindowRecorder::classes() const
{
    QStringList out;
    // Classes come out in opening order, and repeats are kept.
    for (const Opened& o : opened)
        out << o.windowClass;
    return out;
}

} // namespace crm::test
