/*
 * Tests the users picker that the window host offers. The fixture installs a builder that seeds a
 * one-field dialog with the request's checked names joined by commas, and a reader that splits the
 * field back into names. The tests script the dialog through the ports: an accepted dialog yields
 * the typed names, a rejected one yields no value. The dialog lives only for the one call, which
 * the guarded pointer shows, and a picker with no registered dialog throws instead of showing
 * anything.
 */
#include "client/core/Pickers.h"
#include "client/core/TFrm_Data.h"
#include "client/core/WindowHost.h"
#include "client/main/TFrm_Main.h"
#include "tests/client/support/ClientTest.h"

#include <QLineEdit>
#include <QPointer>

using namespace crm;
using namespace crm::client;

namespace {

// A picker window as the subsystems build them: it shows what it was asked with and offers
// what the user typed.
class NamesDialog : public QDialog
{
public:
    explicit NamesDialog(QWidget* parent) : QDialog(parent), edit(new QLineEdit(this))
    {
        // The scripted answers find the field by this name.
        edit->setObjectName("Edit_Names");
    }
    QLineEdit* edit;
};

class Pickers : public test::ClientTest
{
protected:
    void SetUp() override
    {
        ClientTest::SetUp();
        data = connectedData();
        main = std::make_unique<TFrm_Main>(*data);
        // The first function builds the dialog for a request; the second reads the picked names
        // back from it.
        main->windows().pickers().users.setDialog(
            [this](WindowHost& host, const UsersPickRequest& request) {
                auto dialog = std::make_unique<NamesDialog>(host.hostWidget());
                dialog->edit->setText(request.checked.join(','));
                // A guarded pointer, so the tests can see the dialog was deleted once the call
                // returned.
                last = dialog.get();
                return dialog;
            },
            [](NamesDialog& d) { return PickedUsers{d.edit->text().split(',')}; });
    }
    void TearDown() override
    {
        main.reset();
        data.reset();
        ClientTest::TearDown();
    }

    std::unique_ptr<TFrm_Data> data;
    std::unique_ptr<TFrm_Main> main;
    QPointer<NamesDialog> last;
};

TEST_P(Pickers, ReturnWhatWasPickedOrNothingWhenCancelled)
{
    const auto& users = main->windows().pickers().users;
    QString offered;
    ports.onNextDialog([&](QDialog& d) {
        auto* edit = d.findChild<QLineEdit*>("Edit_Names");
        offered = edit->text();
        edit->setText("张三,李四");
        return int(QDialog::Accepted);
    });
    // The request's checked list holds one name, so the dialog opens showing exactly that name.
    const std::optional<PickedUsers> picked = users(*main, {{"Admin"}});
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->names, (QStringList{"张三", "李四"}));
    EXPECT_EQ(offered, "Admin");
    // Null here proves the picker built a fresh dialog and deleted it after use.
    EXPECT_TRUE(last.isNull()); // made for the one showing

    ports.onNextDialog([](QDialog& d) {
        d.findChild<QLineEdit*>("Edit_Names")->setText("张三");
        return int(QDialog::Rejected);
    });
    // Rejected: the text typed before cancelling is discarded and no value comes back.
    EXPECT_FALSE(users(*main).has_value());
    EXPECT_TRUE(last.isNull());
    EXPECT_EQ(ports.dialogsShown.size(), 2);
}

TEST_P(Pickers, APickerNobodyBuiltFailsLoudly)
{
    EXPECT_FALSE(main->windows().pickers().code.registered());
    // Only the users picker has a dialog, so calling the code picker throws and no dialog is
    // recorded.
    EXPECT_THROW(main->windows().pickers().code(*main, {.kind = "1"}), std::logic_error);
    EXPECT_TRUE(ports.dialogsShown.isEmpty());
}

CRM_ON_BOTH_ENGINES(Pickers);

} // namespace
