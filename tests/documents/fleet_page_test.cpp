/*
 * Checks the fleet summary. GroupByVehicle merges job lines into one row per vehicle,
 * FleetReasonInRussian words the runner's reasons in Russian, and FleetPageHtml draws the rows as
 * escaped HTML with links and totals. Job builds a finished job with counts and a page path;
 * Failed builds a job with a link-failed status and a reason but no page. Tests pass these lines
 * to GroupByVehicle, then to FleetPageHtml, and search the result for exact fragments.
 */
#include "documents/fleet_page.h"

#include "documents/fleet_failure_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentrel::documents {
namespace {

// The page path is tracker-sensor/fuel.html. For example, tracker "100" and sensor "E1" give
// "100-E1/fuel.html", the link the page test looks for.
FleetJobLine Job(std::string vehicle, std::string tracker, std::string sensor, size_t refuels, size_t drains,
                 double consumed) {
  FleetJobLine j;
  j.vehicle = std::move(vehicle), j.trackerId = std::move(tracker), j.sensorId = std::move(sensor);
  j.done = true;
  j.refuels = refuels, j.drains = drains, j.consumed = consumed;
  j.page = j.trackerId + "-" + j.sensorId + "/fuel.html";
  return j;
}

// No page is set and done stays at its default, so a failed job must never get a link.
FleetJobLine Failed(std::string tracker, std::string sensor, std::string reason) {
  FleetJobLine j;
  j.trackerId = std::move(tracker), j.sensorId = std::move(sensor);
  j.status = "link failed";
  j.reason = std::move(reason);
  return j;
}

TEST(GroupByVehicleTest, TwoTanksOfOneTrackerAreOneVehicle) {
  // Neither tracker-100 job names a vehicle, so they merge by tracker: refuels 1+2=3, drains
  // 0+1=1, consumed 50+30.5=80.5, and two pages. The row is titled "трекер 100".
  const auto rows = GroupByVehicle({Job("", "100", "E1", 1, 0, 50), Job("", "100", "E2", 2, 1, 30.5),
                                    Job("", "200", "E3", 0, 0, 10)});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].vehicle, "трекер 100");
  EXPECT_EQ(rows[0].refuels, 3u);
  EXPECT_EQ(rows[0].drains, 1u);
  EXPECT_DOUBLE_EQ(rows[0].consumed, 80.5);
  EXPECT_EQ(rows[0].pages.size(), 2u);
  EXPECT_EQ(rows[1].sensors, std::vector<std::string>{"E3"});
}

TEST(GroupByVehicleTest, TheVehicleColumnGroupsAcrossTrackersAndKeepsFailures) {
  auto failed = Failed("300", "E4", "Трекер не в сети");
  failed.vehicle = "А001АА";
  // The named vehicle joins tracker 100 and tracker 300. Its failed job counts in jobs and failed
  // but not in reported, and it keeps its sensor and reason.
  const auto rows = GroupByVehicle({Job("А001АА", "100", "E1", 1, 0, 5), failed, Job("Б002ББ", "100", "E2", 0, 0, 7)});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].jobs, 2u);
  EXPECT_EQ(rows[0].failed, 1u);
  EXPECT_EQ(rows[0].reported, 1u);
  ASSERT_EQ(rows[0].failures.size(), 1u);
  EXPECT_EQ(rows[0].failures[0].sensorId, "E4");
  EXPECT_EQ(rows[0].failures[0].text, "Трекер не в сети");  // already Russian: no small print
  EXPECT_EQ(rows[0].failures[0].detail, "");
}

TEST(FleetReasonTest, TheRunnersReasonsAreSaidInRussian) {
  // Known phrases map to fixed Russian wording. The settings case keeps the field names it lists,
  // any job-file line error collapses to one text, a Russian reason passes through, and unknown or
  // empty reasons give an empty string.
  const struct {
    const char* reason;
    const char* russian;
  } cases[] = {
      {"the sensor refused the log: wrong sensor password", "датчик не выдал лог: неверный пароль датчика"},
      {"the sensor refused the command", "датчик отклонил команду"},
      {"the configuration server refused the login: wrong tracker ID or password",
       "сервер конфигурации не принял вход: неверный номер или пароль трекера"},
      {"the configuration server refused the login (busy)", "сервер конфигурации не принял вход"},
      {"settings differ: wm_rng, TO", "настройки датчика отличаются от заданных: wm_rng, TO"},
      {"the tracker was not online within 60 s", "трекер не вышел на связь за отведённое время"},
      {"line 7: no tracker ID", "ошибка в файле заданий"},
      {"Трекер не в сети", "Трекер не в сети"},
      {"something nobody wrote yet", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FleetReasonInRussian(c.reason), c.russian) << c.reason;
}

TEST(FleetPageTest, AFailureIsToldInRussianWithTheRunnersWordsInSmallPrint) {
  FleetPageData d;
  d.title = "month";
  // Text after the known phrase still gets the Russian wording, and the whole original is kept,
  // escaped, in the English small print.
  auto failed = Failed("300", "E3", "the tracker was not online within 60 s <now>");
  failed.status = "нет связи";
  auto odd = Failed("400", "E4", "an odd <reason>");
  odd.status = "ошибка";
  d.rows = GroupByVehicle({failed, odd});
  const std::string page = FleetPageHtml(d);
  EXPECT_NE(page.find("E3: нет связи — трекер не вышел на связь за отведённое время<br><small class=\"detail\" lang=\"en\">"
                      "the tracker was not online within 60 s &lt;now&gt;</small>"),
            std::string::npos)
      << page;
  // Not one of the known: the kind in Russian, the runner's words beneath.
  EXPECT_NE(page.find("E4: ошибка<br><small class=\"detail\" lang=\"en\">an odd &lt;reason&gt;</small>"), std::string::npos);
}

TEST(FleetPageTest, ListsEveryVehicleWithItsLinksAndTheTotals) {
  FleetPageData d;
  d.title = "month <12>";
  // Three rows result: the named vehicle, tracker 200 and tracker 300. Consumption totals 5+7=12,
  // since the failed job adds none.
  d.rows = GroupByVehicle({Job("\"Газель\" & Co", "100", "E1", 1, 0, 5), Job("", "200", "E2", 2, 1, 7),
                           Failed("300", "E3", "<no answer>")});
  const std::string page = FleetPageHtml(d);
  EXPECT_NE(page.find("&quot;Газель&quot; &amp; Co"), std::string::npos);
  EXPECT_NE(page.find("month &lt;12&gt;"), std::string::npos);
  EXPECT_NE(page.find("&lt;no answer&gt;"), std::string::npos);
  EXPECT_NE(page.find("<a href=\"100-E1/fuel.html\">E1</a>"), std::string::npos);
  EXPECT_EQ(page.find("<a href=\"300"), std::string::npos);  // the failed job has no page
  EXPECT_NE(page.find("<a href=\"200-E2/fuel.html\">E2</a>"), std::string::npos);
  EXPECT_NE(page.find("Итого, машин: 3"), std::string::npos);
  EXPECT_NE(page.find("<td class=\"num\">12</td>"), std::string::npos);  // consumed in all
  // Every link must be relative, so the page still works when its folder is moved.
  EXPECT_EQ(page.find("http"), std::string::npos);
}

TEST(FleetPageTest, AnEmptyRunIsAPageToo) {
  const std::string page = FleetPageHtml(FleetPageData{"empty", 0, {}});
  EXPECT_NE(page.find("Заданий нет"), std::string::npos);
  EXPECT_NE(page.find("</html>"), std::string::npos);
}

}  // namespace
}  // namespace zentrel::documents
