// The program's server count: every relay object and every server lock of the class object
// holds it. While the program serves (Serving), the count going to zero ends its message loop;
// relay objects made in another program (tests) count nothing.
#pragma once

namespace pivotrelay {

void ServerLock();
void ServerUnlock();
// Called by the serving program's main thread before it registers its class.
void Serving();

}  // namespace pivotrelay
