// Tank calibration against the simulated tank in virtual time: how long after a pour each point is
// taken, against how long the pour's slosh takes to die away (time per point / settle time), for
// settle windows S, with the points taken while the level still swung beyond the band; and the
// work one poll costs (the session's share of the CPU while polling).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>
#include <cstdlib>
#include <memory>
#include <string>

#include "foundation/clock.h"
#include "foundation/message_loop.h"
#include "simulator/sim_sensor.h"
#include "tank/tank_session.h"

namespace zentrel {
namespace {

constexpr double kPortion = 30;

struct Rig {
  TManualClock clock;
  TMessageLoop loop{&clock};
  std::unique_ptr<CSimSensor> sensor;
  std::unique_ptr<tank::TankSession> session;

  explicit Rig(double settleSeconds, uint32_t seed) {
    SimSensorOptions o;
    o.id = "E" + std::to_string(123456 + seed);
    o.tank.enabled = true;
    sensor = std::make_unique<CSimSensor>(o, loop);
    sensor->Execute("GL,LL:1:0");
    tank::SessionParams p;
    p.portion = kPortion;
    p.rule.seconds = settleSeconds;
    session = std::make_unique<tank::TankSession>(p);
  }
  int32_t Level() {
    const std::string a = sensor->Execute("GD");
    return std::atoi(a.c_str() + a.find(",UL:1:") + 6);
  }
  // Polls every 2 s until a point is taken; the seconds it took. `inBand` gets the seconds from
  // which every reading stayed within ±D of the level taken: what the settle window adds after it.
  double UntilPoint(double* inBand = nullptr) {
    const int64_t start = clock.NowMs();
    std::vector<std::pair<int64_t, int32_t>> readings;
    for (int i = 0; i < 200; ++i) {
      clock.Advance(2000);
      readings.emplace_back(clock.NowMs(), Level());
      if (session->OnReading(clock.NowMs(), readings.back().second)) break;
    }
    if (inBand && !session->Points().empty()) {
      const double taken = session->Points().back().level;
      int64_t from = readings.front().first;
      for (size_t i = 0; i + 1 < readings.size(); ++i)
        if (std::fabs(readings[i].second - taken) > session->Params().rule.band) from = readings[i + 1].first;
      *inBand = (from - start) / 1000.0;
    }
    return (clock.NowMs() - start) / 1000.0;
  }
  // The largest swing, in units, of the surface (no noise) about its settled level from now until
  // the slosh of the last pour has died: above D, the point was taken while the level still moved.
  double SwingLeft() {
    const CSimTank& tank = *sensor->Tank();
    const double settled = tank.SettledProbeShare(tank.Litres());
    const int64_t until = clock.NowMs() + static_cast<int64_t>(tank.SloshSeconds() * 1000);
    double largest = 0;
    for (int64_t t = clock.NowMs(); t <= until; t += 50)
      largest = std::max(largest, std::fabs(tank.ProbeShare(t) - settled) * 4095);
    return largest;
  }
};

void BM_TimePerPointAgainstSettleTime(benchmark::State& state) {
  const double settle = static_cast<double>(state.range(0));
  double ratioSum = 0, ratioMax = 0, pointSum = 0, settleSum = 0, inBandSum = 0, worstInBand = 0, worstSlosh = 0;
  double swingLeftMax = 0;
  int points = 0, takenMoving = 0;
  uint32_t seed = 0;
  for (auto _ : state) {
    Rig rig(settle, seed++);
    rig.UntilPoint();
    for (int k = 0; k < 19; ++k) {
      rig.sensor->Pour(kPortion);
      double inBand = 0;
      const double took = rig.UntilPoint(&inBand);
      const double slosh = rig.sensor->Tank()->SloshSeconds();
      const double swingLeft = rig.SwingLeft();
      swingLeftMax = std::max(swingLeftMax, swingLeft);
      takenMoving += swingLeft > rig.session->Params().rule.band;
      ratioSum += took / slosh;
      if (took / slosh > ratioMax) worstInBand = inBand, worstSlosh = slosh;
      ratioMax = std::max(ratioMax, took / slosh);
      inBandSum += inBand;
      pointSum += took;
      settleSum += slosh;
      ++points;
    }
  }
  state.counters["s_per_point"] = pointSum / points;
  state.counters["settle_s"] = settleSum / points;
  state.counters["ratio_mean"] = ratioSum / points;
  state.counters["ratio_max"] = ratioMax;
  // The worst point: its slosh, and when its readings were already within the band for good.
  state.counters["in_band_s"] = inBandSum / points;
  state.counters["worst_slosh_s"] = worstSlosh;
  state.counters["worst_in_band_s"] = worstInBand;
  // Points taken while the slosh still swung beyond ±D, and the largest swing left after a point.
  state.counters["taken_moving"] = takenMoving;
  state.counters["swing_left_max"] = swingLeftMax;
}
BENCHMARK(BM_TimePerPointAgainstSettleTime)->Arg(4)->Arg(6)->Arg(8)->Arg(10)->Iterations(20)->Unit(benchmark::kMillisecond);

// One poll's work in the session: the reading, the settle window, the status line. Its CPU time
// against the 2 s between polls is the session's share of a core while polling.
void BM_SessionWorkPerPoll(benchmark::State& state) {
  tank::TankSession session(tank::SessionParams{});
  int64_t now = 0;
  int32_t level = 220;
  for (auto _ : state) {
    now += 2000;
    level += (now / 2000) % 40 == 0 ? 200 : 0;
    session.OnReading(now, level + static_cast<int32_t>(now / 2000 % 3));
    benchmark::DoNotOptimize(session.StatusText(now));
  }
}
BENCHMARK(BM_SessionWorkPerPoll);

}  // namespace
}  // namespace zentrel
