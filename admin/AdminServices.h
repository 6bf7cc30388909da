#pragma once
// What the users-and-rights subsystem offers the earlier subsystems, which
// cannot call it directly. The program entry calls this once at start-up.
void RegisterAdminServices();
