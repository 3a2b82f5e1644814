#pragma once
// The period reports of the to-do items and of the messages, and the print of one message.

namespace zv::communication {

void registerCommunicationReports();

}  // namespace zv::communication
