// Standard input, output and error, which a launcher, cron or nohup may leave closed. Left
// closed, the next descriptor the process opens takes their number: the toolkit's connection to
// the display would then be standard error, and the toolkit's warnings would be written into it.
#pragma once

namespace platform {

// Opens /dev/null on whichever of descriptors 0, 1 and 2 is closed; one that is open stays as it
// is. To be called before anything keeps a descriptor open. Where /dev/null cannot be opened,
// the rest stay closed.
void openStandardDescriptors();

} // namespace platform
