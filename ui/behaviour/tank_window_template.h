#pragma once
// The tank calibration window as a dialog template: the session's entries along the top, the
// status line, the level over time, the litres-against-level curve with the points and the
// checks beside it, and the buttons along the bottom. Both renderers build it from here.
#include "ui/behaviour/dialog_templates.h"

namespace zentrel {

enum TankWindowId : int {
  kIdTankPortion = 3001,
  kIdTankStart = 3002,
  kIdTankVolume = 3003,
  kIdTankPoll = 3004,
  kIdTankRise = 3005,
  kIdTankSeconds = 3006,
  kIdTankBand = 3007,
  kIdTankBegin = 3010,   // starts a new session
  kIdTankResume = 3011,  // goes on with the sensor's stored session
  kIdTankStatus = 3012,
  kIdTankLevelChart = 3013,  // Custom: level over time with the captured points marked
  kIdTankCurve = 3014,       // Custom: litres against level
  kIdTankPoints = 3015,      // Custom: the points list
  kIdTankChecks = 3016,      // Custom: the checks list
  kIdTankCapture = 3020,
  kIdTankDelete = 3021,
  kIdTankRedo = 3022,
  kIdTankPointLitres = 3023,  // litres of the point selected in the list
  kIdTankCorrect = 3024,
  kIdTankExport = 3025,
  kIdTankDemoPour = 3026,  // only in the demo
  kIdTankClose = 3027,
  kIdTankSessionPath = 3028,
  kIdTankCertificate = 3029,  // "Акт тарировки...": the certificate page of the session
};

// The certificate's fields, asked for before it is written: the vehicle, the tank, who did the
// calibration and for whom.
enum CertificateFieldsId : int {
  kIdCertVehicle = 3041,
  kIdCertTank = 3042,
  kIdCertTechnician = 3043,
  kIdCertCustomer = 3044,
};
extern const DialogTemplate kCertificateFieldsTemplate;

extern const DialogTemplate kTankTemplate;
// The status line uses the font 1.5 times as high. Ends with 0.
extern const uint32_t kTankLayout[2];

}  // namespace zentrel
