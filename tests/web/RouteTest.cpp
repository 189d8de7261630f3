// What the router makes of a request line: the resource and its parsed parameters, or
// the refusal's status. No path reaches a file but a day that parses as a date.
#include "web/WebRoute.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace {

using Query = std::vector<std::pair<std::string, std::string>>;

// One request with the status it should get. The query is a list of pairs and not a map, so a
// parameter sent twice, such as two `buckets`, reaches the router as two entries.
struct Case {
    const char* method;
    const char* path;
    Query query;
    int status;
};

// Passes on all but the expected status, so a case cannot influence the router. Where the tests
// below build a Case in place, its 200 is not checked by this function; the expectation beside the
// call does that.
WebRoute route(const Case& c) { return routeRequest({c.method, c.path, c.query}); }

} // namespace

TEST(WebRoute, RefusesWhatIsNoResourceOfTheSite)
{
    // The rows run from a refused method (405) through an unknown path (404) to bad parameters on
    // a known path (400). The method is compared with its case, so "get" is refused like POST.
    // 1441 buckets is one more than the most allowed, and 01-01-2015 to 01-08-2025 is a week over
    // ten years.
    const Case cases[] = {
        {"POST", "/", {}, 405},
        {"PUT", "/api/v1/live", {}, 405},
        {"DELETE", "/metrics", {}, 405},
        {"OPTIONS", "/", {}, 405},
        {"TRACE", "/", {}, 405},
        {"get", "/", {}, 405},
        {"GET", "", {}, 404},
        {"GET", "/../etc/passwd", {}, 404},
        {"GET", "/assets/../index.html", {}, 404},
        {"GET", "/assets/..", {}, 404},
        {"GET", "/assets/.hidden", {}, 404},
        {"GET", "/assets/a/b.js", {}, 404},
        {"GET", "/assets/", {}, 404},
        {"GET", "/index.html", {}, 404},
        {"GET", "/Mains02-10-2025.txt", {}, 404},
        {"GET", "/CorvaneSettings.txt", {}, 404},
        {"GET", "/API/V1/LIVE", {}, 404},
        {"GET", "/metrics/", {}, 404},
        {"GET", "/api/v1/live/", {}, 404},
        {"GET", "/api/v1/day/", {}, 404},
        {"GET", "/api/v1/day/02-30-2025", {}, 404},
        {"GET", "/api/v1/day/2025-02-10", {}, 404},
        {"GET", "/api/v1/day/2-10-2025", {}, 404},
        {"GET", "/api/v1/day/../../../etc", {}, 404},
        {"GET", "/api/v1/day/02-10-2025/", {}, 404},
        {"GET", "/api/v1/day/02-10-2025.txt", {}, 404},
        {"GET", "/api/v1/day/02-10-2025", {{"buckets", "0"}}, 400},
        {"GET", "/api/v1/day/02-10-2025", {{"buckets", "1441"}}, 400},
        {"GET", "/api/v1/day/02-10-2025", {{"buckets", "ten"}}, 400},
        {"GET", "/api/v1/day/02-10-2025", {{"buckets", "10"}, {"buckets", "20"}}, 400},
        {"GET", "/api/v1/day/02-10-2025", {{"width", "10"}}, 400},
        {"GET", "/api/v1/live", {{"x", "1"}}, 400},
        {"GET", "/metrics", {{"name[]", "a"}}, 400},
        {"GET", "/api/v1/report", {}, 400},
        {"GET", "/api/v1/report", {{"from", "2025-02-10"}}, 400},
        {"GET", "/api/v1/report", {{"from", "02-10-2025"}, {"to", "02-09-2025"}}, 400},
        {"GET", "/api/v1/report", {{"from", "02-10-2025"}, {"by", "year"}}, 400},
        {"GET", "/api/v1/report", {{"from", "02-10-2025"}, {"from", "02-11-2025"}}, 400},
        {"GET", "/api/v1/report", {{"from", "02-10-2025"}, {"format", "csv"}}, 400},
        {"GET", "/api/v1/report", {{"from", "01-01-2015"}, {"to", "01-08-2025"}}, 400},
    };
    for (const Case& c : cases) {
        const WebRoute r = route(c);
        EXPECT_EQ(r.status, c.status) << c.method << ' ' << c.path;
        // A refusal needs its reason in words too; the right status with an empty problem fails.
        EXPECT_FALSE(r.problem.isEmpty()) << c.method << ' ' << c.path;
    }
}

TEST(WebRoute, ServesTheSiteWithItsParameters)
{
    EXPECT_EQ(route({"GET", "/", {}, 200}).resource, WebResource::Page);
    EXPECT_EQ(route({"GET", "/", {{"v", "2"}}, 200}).status, 200); // a page reloaded with a query
    // HEAD leads to the same resource as GET; the `head` flag is what tells the two apart
    // afterwards.
    const WebRoute head = route({"HEAD", "/api/v1/live", {}, 200});
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.resource, WebResource::Live);
    EXPECT_TRUE(head.head);
    EXPECT_EQ(route({"GET", "/api/v1/events", {}, 200}).resource, WebResource::Events);
    EXPECT_EQ(route({"GET", "/api/v1/alerts", {}, 200}).resource, WebResource::Alerts);
    EXPECT_EQ(route({"GET", "/metrics", {}, 200}).resource, WebResource::Metrics);

    const WebRoute asset = route({"GET", "/assets/uPlot.min.js", {}, 200});
    EXPECT_EQ(asset.resource, WebResource::Asset);
    EXPECT_EQ(asset.asset, QStringLiteral("uPlot.min.js"));

    // Without `to` the range ends on the day it starts, and without `by` the rows are days.
    const WebRoute oneDay = route({"GET", "/api/v1/report", {{"from", "02-10-2025"}}, 200});
    ASSERT_EQ(oneDay.status, 200);
    EXPECT_EQ(oneDay.from, QDate(2025, 2, 10));
    EXPECT_EQ(oneDay.to, QDate(2025, 2, 10));
    EXPECT_EQ(oneDay.by, Grouping::Day);
    // The parameters come in another order than from, to, by, so they must be found by name. The
    // range ends one day before the tenth anniversary of its start.
    const WebRoute months =
        route({"GET", "/api/v1/report", {{"by", "month"}, {"to", "12-31-2025"}, {"from", "01-01-2016"}}, 200});
    ASSERT_EQ(months.status, 200); // ten years less a few days is allowed
    EXPECT_EQ(months.by, Grouping::Month);
    EXPECT_EQ(months.to, QDate(2025, 12, 31));

    // A leap day is accepted in a leap year, and without `buckets` the default count applies.
    const WebRoute day = route({"GET", "/api/v1/day/02-29-2024", {}, 200});
    ASSERT_EQ(day.status, 200);
    EXPECT_EQ(day.resource, WebResource::Day);
    EXPECT_EQ(day.day, QDate(2024, 2, 29));
    EXPECT_EQ(day.buckets, kDefaultDayBuckets);
    // 1440 is one bucket for each minute of a day and the top of the range; the table of refusals
    // has 1441.
    EXPECT_EQ(route({"GET", "/api/v1/day/02-29-2024", {{"buckets", "1440"}}, 200}).buckets, 1440);
}
