// The web router takes any request line: the input is a method, a path and a query, one a
// line ("k=v&k=v"). Whatever they hold, the answer is a resource with parameters in their
// bounds or one of the refusals, and only a day that is a date of the calendar (and an
// asset name without a slash or a leading dot) comes out of a path.
#include "web/WebRoute.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t firstEnd = input.find('\n');
    const std::size_t secondEnd = firstEnd == std::string_view::npos ? firstEnd : input.find('\n', firstEnd + 1);
    WebRequestLine request;
    request.method = input.substr(0, firstEnd);
    request.path = firstEnd == std::string_view::npos ? std::string_view() : input.substr(firstEnd + 1, secondEnd - firstEnd - 1);
    if (secondEnd != std::string_view::npos) {
        std::string_view query = input.substr(secondEnd + 1);
        while (!query.empty()) {
            const std::size_t amp = query.find('&');
            const std::string_view pair = query.substr(0, amp);
            const std::size_t equals = pair.find('=');
            request.query.emplace_back(std::string(pair.substr(0, equals)),
                                       equals == std::string_view::npos ? std::string() : std::string(pair.substr(equals + 1)));
            query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        }
    }

    const WebRoute route = routeRequest(request);
    if (route.status != 200) {
        if (route.status != 400 && route.status != 404 && route.status != 405)
            std::abort();
        if (route.problem.isEmpty())
            std::abort();
        if ((route.status == 405) != (request.method != "GET" && request.method != "HEAD"))
            std::abort();
        return 0;
    }
    if (route.head != (request.method == "HEAD"))
        std::abort();
    switch (route.resource) {
    case WebResource::Report:
        if (!route.from.isValid() || !route.to.isValid() || route.to < route.from
            || route.from.daysTo(route.to) >= kMostReportDays)
            std::abort();
        break;
    case WebResource::Day:
        if (!route.day.isValid() || route.buckets < 1 || route.buckets > kMostDayBuckets)
            std::abort();
        if (request.path != "/api/v1/day/" + route.day.toString(QStringLiteral("MM-dd-yyyy")).toStdString())
            std::abort();
        break;
    case WebResource::Asset:
        if (route.asset.isEmpty() || route.asset.contains(QLatin1Char('/')) || route.asset.startsWith(QLatin1Char('.')))
            std::abort();
        break;
    case WebResource::Page:
        if (request.path != "/")
            std::abort();
        break;
    default:
        if (!request.query.empty())
            std::abort();
        break;
    }
    return 0;
}
