// The server's answers to a workspace save: its return code and the notice
// the operator is shown. Code 0 alone tells of success; every other answer,
// unreadable ones included, warns with a text.
#include "userworkspace_utility.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const int code = UserWorkspace_utility::return_code(body);
    const UserWorkspacePrompter::Notice notice = UserWorkspace_utility::result_notice(body);
    const bool success = notice.icon == UserWorkspacePrompter::Icon::Information;
    if (success != (code == 0) || notice.informativeText.isEmpty() || (!success && notice.text.isEmpty()))
        __builtin_trap();
    return 0;
}
