/*
 * Maps a method, path and query to a WebRoute, either a resource with its parsed parameters or a
 * refusal with a status and a short reason. routeRequest checks the method first, then matches the
 * path, and leaves the query of reports and days to their own functions. Parameters are checked as
 * a whole before any is used, so a route with status 200 carries values within their limits.
 */
#include "web/WebRoute.h"

#include <algorithm>
#include <set>

namespace corvane {

namespace {

WebRoute refused(int status, const char* problem)
{
    WebRoute route;
    route.status = status;
    route.problem = QString::fromLatin1(problem);
    return route;
}

WebRoute served(WebResource resource)
{
    WebRoute route;
    route.resource = resource;
    return route;
}

// substr cuts at the end of a shorter text, so this is plain false for it and cannot read past it.
bool startsWith(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

QString textOf(const std::string& bytes) { return QString::fromUtf8(bytes.data(), qsizetype(bytes.size())); }

// Names the page's files go by: letters, digits, '-', '_' and '.', never starting with '.'.
bool isAssetName(std::string_view name)
{
    // The leading dot rule shuts out "." and ".."; a slash fails the character test below, so the
    // name cannot contain a directory.
    if (name.empty() || name.size() > 64 || name.front() == '.')
        return false;
    // Only ASCII passes, which lets the caller convert the name as Latin-1 without loss.
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
            || c == '.';
    });
}

// The query's parameters by name, each at most once and each one the resource knows.
bool takeQuery(const WebRequestLine& request, const std::set<std::string>& known,
               std::vector<std::pair<std::string, std::string>>& out)
{
    std::set<std::string> seen;
    for (const auto& [name, value] : request.query) {
        // insert() reports false for a name already seen, so "from=A&from=B" is refused instead of
        // one value winning silently.
        if (!known.count(name) || !seen.insert(name).second)
            return false;
        out.emplace_back(name, value);
    }
    return true;
}

// The pointer refers into `query` and is good only while that vector lives unchanged. Null means
// the parameter was not sent, while an empty value gives a pointer to an empty string.
const std::string* valueOf(const std::vector<std::pair<std::string, std::string>>& query, const char* name)
{
    for (const auto& [key, value] : query)
        if (key == name)
            return &value;
    return nullptr;
}

WebRoute reportRoute(const WebRequestLine& request)
{
    std::vector<std::pair<std::string, std::string>> query;
    if (!takeQuery(request, {"from", "to", "by"}, query))
        return refused(400, "the report takes from, to and by, each once");
    const std::string* from = valueOf(query, "from");
    const std::string* to = valueOf(query, "to");
    const std::string* by = valueOf(query, "by");
    if (!from)
        return refused(400, "from=MM-DD-YYYY is needed");
    const auto first = parseDateText(textOf(*from));
    // Without `to` the report covers the single day `from`.
    const auto last = to ? parseDateText(textOf(*to)) : first;
    if (!first || !last)
        return refused(400, "from and to are dates written MM-DD-YYYY");
    if (*last < *first)
        return refused(400, "to lies before from");
    // Both ends count, so the number of days is daysTo + 1. A distance of 3659 is 3660 days and
    // passes; 3660 is one day too many.
    if (first->daysTo(*last) >= kMostReportDays)
        return refused(400, "a report covers at most ten years");
    // A missing `by` means days, but one that was sent and does not parse, even an empty one, is
    // refused.
    const auto grouping = by ? parseGrouping(textOf(*by)) : std::optional<Grouping>(Grouping::Day);
    if (!grouping)
        return refused(400, "by is day, week or month");
    WebRoute route = served(WebResource::Report);
    route.from = *first;
    route.to = *last;
    route.by = *grouping;
    return route;
}

WebRoute dayRoute(const WebRequestLine& request, std::string_view name)
{
    // Ten characters that are a date of the calendar, or no resource at all.
    const auto day = name.size() == 10 ? parseDateText(QString::fromLatin1(name.data(), 10)) : std::nullopt;
    // The day is part of the path, so a bad one is an unknown resource (404), while a bad query
    // below is a bad request (400).
    if (!day)
        return refused(404, "no such day");
    std::vector<std::pair<std::string, std::string>> query;
    if (!takeQuery(request, {"buckets"}, query))
        return refused(400, "a day takes buckets, once");
    WebRoute route = served(WebResource::Day);
    route.day = *day;
    route.buckets = kDefaultDayBuckets;
    if (const std::string* buckets = valueOf(query, "buckets")) {
        bool ok = false;
        const int n = textOf(*buckets).toInt(&ok);
        // Four characters are enough for 1440. "0" and "1441" fail the range, and "00720" is
        // refused for its length.
        if (!ok || n < 1 || n > kMostDayBuckets || buckets->size() > 4)
            return refused(400, "buckets is a whole number from 1 to 1440");
        route.buckets = n;
    }
    return route;
}

} // namespace

WebRoute routeRequest(const WebRequestLine& request)
{
    const bool head = request.method == "HEAD";
    if (!head && request.method != "GET")
        return refused(405, "only GET and HEAD");

    // Stands for every path that none of the branches below matches, including an asset name of
    // the wrong form.
    WebRoute route = refused(404, "not found");
    const std::string_view path = request.path;
    // Refuses a query on resources that have no parameters. The page and the assets do not go
    // through this, so a query on them is ignored.
    auto plain = [&](WebResource resource) {
        return request.query.empty() ? served(resource) : refused(400, "this resource takes no query");
    };
    if (path == "/")
        route = served(WebResource::Page);
    else if (startsWith(path, "/assets/") && isAssetName(path.substr(8))) {
        route = served(WebResource::Asset);
        route.asset = QString::fromLatin1(path.data() + 8, qsizetype(path.size() - 8));
    } else if (path == "/api/v1/live")
        route = plain(WebResource::Live);
    else if (path == "/api/v1/alerts")
        route = plain(WebResource::Alerts);
    else if (path == "/api/v1/events")
        route = plain(WebResource::Events);
    else if (path == "/metrics")
        route = plain(WebResource::Metrics);
    else if (path == "/api/v1/report")
        route = reportRoute(request);
    else if (startsWith(path, "/api/v1/day/"))
        route = dayRoute(request, path.substr(12));
    // Set after routing, so a HEAD request gets the same route and checks as a GET.
    route.head = head;
    return route;
}

} // namespace corvane
