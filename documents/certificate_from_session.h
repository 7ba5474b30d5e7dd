#pragma once
// The certificate's data from a calibration session (live or stored). The one place that knows
// the session's structures, so a change there is fitted here.
#include <cstdint>
#include <string>
#include <vector>

#include "documents/certificate.h"
#include "tank/tank_session.h"

namespace zentrel::documents {

// `issuedUnix`: when the certificate is written; `sessionFile`: where the session is kept.
CertificateData CertificateFromSession(const tank::SessionParams& params,
                                       const std::vector<tank::CapturedPoint>& points, int64_t issuedUnix,
                                       const std::string& sessionFile = {});

}  // namespace zentrel::documents
