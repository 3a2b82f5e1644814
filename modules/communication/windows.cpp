/*
 * Calls the registration functions of the module's window groups one after another, so that a
 * single call makes their windows known by name.
 */
#include "windows.h"

#include "board.h"
#include "calls.h"
#include "msgwindows.h"
#include "recipients.h"
#include "reports.h"
#include "sendwindows.h"
#include "todo.h"

namespace zv::communication {

void registerWindows() {
    registerSendWindows();
    registerRecipientWindows();
    registerTodoWindows();
    registerBoards();
    registerMessageWindows();
    registerCallWindows();
    registerCommunicationReports();
}

}  // namespace zv::communication
