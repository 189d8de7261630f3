#pragma once
// What a request asks for, decided from its method, its path and its query alone: no
// file, no state, no network. The server takes the answer and serves it; a path never
// reaches the file system except as a day that parsed as a date. Pure, so the fuzz target
// and the tests call it as the server does.
#include "report/ReportPeriod.h"

#include <QDate>
#include <QString>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {

enum class WebResource {
    Page,    // "/": the page itself
    Asset,   // "/assets/NAME": a file the page loads, by its name in the embedded table
    Live,    // "/api/v1/live"
    Alerts,  // "/api/v1/alerts"
    Report,  // "/api/v1/report?from=&to=&by="
    Day,     // "/api/v1/day/MM-DD-YYYY[?buckets=N]"
    Events,  // "/api/v1/events"
    Metrics, // "/metrics"
};

struct WebRequestLine {
    std::string_view method;
    std::string_view path; // as the client sent it, percent-escapes already decoded
    std::vector<std::pair<std::string, std::string>> query; // in the order sent
};

struct WebRoute {
    int status = 200;  // 200: serve `resource`; otherwise the refusal's status
    QString problem;   // the refusal in a few words, for its body
    WebResource resource = WebResource::Page;
    bool head = false; // HEAD: the headers of the GET without its body

    QString asset;     // Asset: the file's name
    QDate from;        // Report: first and last day, both included
    QDate to;
    Grouping by = Grouping::Day;
    QDate day;         // Day
    int buckets = 0;   // Day: how many slices of the day the series is reduced to
};

// Longest report: ten years of days.
constexpr int kMostReportDays = 3660;
// A day's series: at most this many buckets (four points each), by default this many.
constexpr int kMostDayBuckets = 1440;
constexpr int kDefaultDayBuckets = 720;

WebRoute routeRequest(const WebRequestLine& request);

} // namespace corvane
