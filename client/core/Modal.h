#pragma once

#include <functional>

class QDialog;

namespace crm::client {

// The one way a modal window is shown: through the dialog port, prepare before and read after
// on the live dialog, destroyed afterwards unless it freed itself. Returns the dialog's result;
// -1 for no dialog.
int runModal(QDialog* dialog, const std::function<void(QDialog&)>& prepare = {},
             const std::function<void(QDialog&, int result)>& read = {});

} // namespace crm::client
