#pragma once
// The main window's two database services, "Массовые операции" (tag 1) and
// "Администратор БД" (tag 2): check the configuration's table catalogue, log
// on, check the configuration parameters, ask, then open the service window.
class QWidget;

// formTag receives the command's tag once the configuration file is known.
void RunPacketOperation(QWidget* owner, int tag, int& formTag);
