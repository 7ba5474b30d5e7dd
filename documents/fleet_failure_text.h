#pragma once
// Why a fleet job failed, in the fleet owner's words: the runner's reasons are English (machines
// and the runner's own log read them); the page says the well-known ones in Russian and keeps the
// runner's words beside them in small print.
#include <string>
#include <string_view>

namespace zentrel::documents {

// The Russian of a runner's reason; empty when it is not one of the well-known ones. A reason
// that already is Russian (a link's failure told as the windows tell it) is given back as it is.
std::string FleetReasonInRussian(std::string_view reason);

}  // namespace zentrel::documents
