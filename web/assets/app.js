// The page of corvane-serve: the live table, today's chart, the last 30 days and the
// months, from the server's JSON API, kept up to date by its event stream.
"use strict";

(function () {
  // Colours far apart from each other, handed to the circuits in unit order.
  const palette = ["#3b82f6", "#f59e0b", "#10b981", "#ef4444", "#8b5cf6", "#06b6d4", "#ec4899", "#84cc16",
                   "#f97316", "#6366f1", "#14b8a6", "#eab308", "#a855f7", "#64748b", "#e11d48"];
  const colours = new Map();
  function colourOf(unit) {
    if (!colours.has(unit))
      colours.set(unit, palette[colours.size % palette.length]);
    return colours.get(unit);
  }

  const page = {
    live: null,                // the last /api/v1/live
    circuits: new Map(),       // unit -> circuit of the live JSON
    today: null,               // "MM-DD-YYYY"
    series: new Map(),         // unit -> {x: [hours], y: [W]} of today
    days: null,                // {labels: [...], units: [...], kwh: Map(unit -> [...])}
    todayChart: null,
    daysChart: null,
    redrawQueued: false,
    ready: false,
  };

  const byId = (id) => document.getElementById(id);
  const nameOf = (c) => (c.name ? c.name : "Unit " + c.unit);
  const watts = (w) => Math.round(w).toLocaleString();
  const kwh = (v) => v.toFixed(2);
  const money = (v) => (page.live && page.live.currency ? page.live.currency : "") + v.toFixed(2);

  function cssVar(name) {
    return getComputedStyle(document.documentElement).getPropertyValue(name).trim();
  }

  async function getJson(path) {
    const response = await fetch(path, { cache: "no-store" });
    if (!response.ok)
      throw new Error(path + ": " + response.status);
    return response.json();
  }

  // "MM-DD-YYYY" <-> a date at noon UTC, for stepping days without the browser's time zone.
  function parseDay(text) {
    const [m, d, y] = text.split("-").map(Number);
    return new Date(Date.UTC(y, m - 1, d, 12));
  }
  function dayText(date) {
    const two = (n) => String(n).padStart(2, "0");
    return two(date.getUTCMonth() + 1) + "-" + two(date.getUTCDate()) + "-" + date.getUTCFullYear();
  }
  function addDays(text, n) {
    const date = parseDay(text);
    date.setUTCDate(date.getUTCDate() + n);
    return dayText(date);
  }
  // The hour of the day of an ISO time, as the server wrote it (its own offset).
  function hourOf(iso) {
    const match = /T(\d\d):(\d\d):(\d\d)/.exec(iso || "");
    return match ? Number(match[1]) + Number(match[2]) / 60 + Number(match[3]) / 3600 : null;
  }

  // The live table.
  function renderLine(live) {
    const line = byId("line");
    line.dataset.line = live.line;
    const words = { up: "Logging", waiting: "Waiting for the device", "no-data": "No data", idle: "Not logging: history only" };
    line.textContent = live.line_text || words[live.line] || live.line;
  }

  function renderAlerts(alerts) {
    const list = byId("alerts");
    list.replaceChildren();
    for (const alert of alerts || []) {
      const item = document.createElement("li");
      const name = document.createElement("strong");
      name.textContent = alert.name;
      item.append(name, " " + alert.text);
      list.append(item);
    }
    list.hidden = list.children.length === 0;
  }

  function renderCircuits() {
    const body = document.querySelector("#circuits tbody");
    body.replaceChildren();
    for (const c of page.circuits.values()) {
      const row = document.createElement("tr");
      row.dataset.unit = c.unit;
      const name = document.createElement("td");
      const swatch = document.createElement("span");
      swatch.className = "swatch";
      swatch.style.background = colourOf(c.unit);
      name.append(swatch, nameOf(c));
      row.append(name);
      for (const cls of ["w", "kwh", "cost"]) {
        const cell = document.createElement("td");
        cell.className = cls;
        row.append(cell);
      }
      body.append(row);
      renderCircuit(c);
    }
    renderTotals();
  }

  function renderCircuit(c) {
    const row = document.querySelector('#circuits tr[data-unit="' + c.unit + '"]');
    if (!row)
      return;
    row.querySelector(".w").textContent = c.last_reading ? watts(c.power_w) : "–";
    row.querySelector(".kwh").textContent = kwh(c.today_kwh);
    row.querySelector(".cost").textContent = money(c.today_cost);
  }

  function renderTotals() {
    let w = 0, e = 0, cost = 0;
    for (const c of page.circuits.values()) {
      if (c.last_reading)
        w += c.power_w;
      e += c.today_kwh;
      cost += c.today_cost;
    }
    byId("total-w").textContent = watts(w);
    byId("total-kwh").textContent = kwh(e);
    byId("total-cost").textContent = money(cost);
  }

  function takeLive(live) {
    page.live = live;
    byId("monitor").textContent = live.monitor;
    renderLine(live);
    renderAlerts(live.alerts);
    page.circuits = new Map(live.circuits.map((c) => [c.unit, c]));
    for (const unit of page.circuits.keys())
      colourOf(unit);
    renderCircuits();
  }

  // Today's chart: one line per circuit, hours on x.
  function chartWidth(element) {
    return Math.max(280, element.clientWidth);
  }
  function chartHeight() {
    return window.innerWidth < 600 ? 220 : 280;
  }
  function axisStyle() {
    return { stroke: cssVar("--muted"), grid: { stroke: cssVar("--grid"), width: 1 }, ticks: { stroke: cssVar("--grid") } };
  }

  function todayData() {
    const units = [...page.circuits.keys()];
    const tables = units.map((u) => {
      const s = page.series.get(u) || { x: [], y: [] };
      return [s.x, s.y];
    });
    if (tables.length === 0)
      return { units, data: [[]] };
    return { units, data: uPlot.join(tables) };
  }

  function drawToday() {
    const element = byId("today-chart");
    const { units, data } = todayData();
    if (page.todayChart) {
      const shown = page.todayChart.series.slice(1).map((s) => s.label);
      const wanted = units.map((u) => nameOf(page.circuits.get(u)));
      if (shown.join("\n") === wanted.join("\n")) {
        page.todayChart.setData(data);
        return;
      }
      page.todayChart.destroy();
    }
    const series = [{ label: "Hour", value: (u, v) => (v == null ? "–" : hourText(v)) }];
    for (const u of units)
      series.push({ label: nameOf(page.circuits.get(u)), stroke: colourOf(u), width: 1.5, spanGaps: true,
                    value: (self, v) => (v == null ? "–" : watts(v) + " W") });
    page.todayChart = new uPlot({
      width: chartWidth(element),
      height: chartHeight(),
      scales: { x: { time: false, range: [0, 24] }, y: { range: (u, min, max) => [0, Math.max(100, max * 1.1)] } },
      axes: [
        Object.assign(axisStyle(), { values: (u, splits) => splits.map((h) => String(h).padStart(2, "0") + ":00"),
                                     incrs: [1, 2, 3, 6], space: 40 }),
        Object.assign(axisStyle(), { size: 56, values: (u, splits) => splits.map((w) => watts(w)) }),
      ],
      series,
      legend: { live: true },
      cursor: { points: { show: false } },
    }, data, element);
  }

  function hourText(h) {
    const minutes = Math.round(h * 60);
    return String(Math.floor(minutes / 60)).padStart(2, "0") + ":" + String(minutes % 60).padStart(2, "0");
  }

  async function loadToday(early) {
    // The day asked for beside the live state (the browser's today) serves when it is the
    // server's today too, which saves a round trip before the first chart.
    const day = early && (await early);
    takeDay(day && day.date === page.today ? day : await getJson("/api/v1/day/" + page.today));
  }

  function takeDay(day) {
    page.series = new Map();
    for (const c of day.circuits) {
      const points = c.minute.map((m, i) => [m / 60, c.power_w[i]]).sort((a, b) => a[0] - b[0]);
      page.series.set(c.unit, { x: points.map((p) => p[0]), y: points.map((p) => p[1]) });
    }
    drawToday();
  }

  // The last 30 days as stacked bars: each series is the sum of the circuits up to it,
  // drawn from the top down so each circuit shows as its own slice.
  function drawDays() {
    const element = byId("days-chart");
    const d = page.days;
    const x = d.labels.map((_, i) => i);
    const units = d.units;
    const cumulative = [];
    let running = x.map(() => 0);
    for (const u of units) {
      running = running.map((v, i) => v + (d.kwh.get(u)[i] || 0));
      cumulative.push(running);
    }
    const data = [x];
    const series = [{ label: "Day", value: (u, v) => (v == null ? "–" : d.labels[v]) }];
    const bars = uPlot.paths.bars({ size: [0.8, 40], gap: 1 });
    for (let k = units.length - 1; k >= 0; --k) {
      const u = units[k];
      data.push(cumulative[k]);
      series.push({ label: nameOf(page.circuits.get(u) || { unit: u, name: d.names.get(u) }),
                    stroke: colourOf(u), fill: colourOf(u), width: 0, paths: bars, points: { show: false },
                    value: (self, v, si, i) => (i == null ? "–" : kwh(d.kwh.get(u)[i] || 0) + " kWh") });
    }
    if (page.daysChart)
      page.daysChart.destroy();
    page.daysChart = new uPlot({
      width: chartWidth(element),
      height: chartHeight(),
      scales: { x: { time: false, range: [-0.5, x.length - 0.5] }, y: { range: (u, min, max) => [0, Math.max(1, max * 1.1)] } },
      axes: [
        Object.assign(axisStyle(), { space: 36, values: (u, splits) => splits.map((i) => (Number.isInteger(i) && d.labels[i] ? d.labels[i].slice(0, 5) : "")) }),
        Object.assign(axisStyle(), { size: 44 }),
      ],
      series,
      legend: { live: true },
      cursor: { points: { show: false } },
    }, data, element);
  }

  async function loadDays() {
    const first = addDays(page.today, -29);
    const report = await getJson("/api/v1/report?from=" + first + "&to=" + page.today + "&by=day");
    const labels = [];
    for (let i = 0; i < 30; ++i)
      labels.push(addDays(first, i));
    const index = new Map(labels.map((l, i) => [l, i]));
    const kwhByUnit = new Map();
    const names = new Map();
    for (const row of report.rows) {
      if (row.unit == null)
        continue;
      if (!kwhByUnit.has(row.unit))
        kwhByUnit.set(row.unit, labels.map(() => 0));
      kwhByUnit.get(row.unit)[index.get(row.period)] = row.logged_kwh;
      names.set(row.unit, row.name);
    }
    const units = [...kwhByUnit.keys()].sort((a, b) => a - b);
    page.days = { labels, units, kwh: kwhByUnit, names };
    drawDays();
  }

  async function loadMonths() {
    const [m, , y] = page.today.split("-").map(Number);
    let month = m - 11, year = y;
    if (month < 1) { month += 12; year -= 1; }
    const from = String(month).padStart(2, "0") + "-01-" + year;
    const report = await getJson("/api/v1/report?from=" + from + "&to=" + page.today + "&by=month");
    const body = document.querySelector("#months tbody");
    body.replaceChildren();
    // The months' total rows; the report's total of the whole range after them is not a month.
    const monthly = /^\d\d-\d{4}$/;
    for (const row of report.rows.filter((r) => r.unit == null && monthly.test(r.period)).reverse()) {
      const tr = document.createElement("tr");
      for (const text of [row.period, kwh(row.logged_kwh), money(row.tariff_cost)]) {
        const cell = document.createElement(tr.children.length === 0 ? "th" : "td");
        cell.textContent = text;
        tr.append(cell);
      }
      body.append(tr);
    }
  }

  // A reading from the stream: the table at once, the chart at most once a second.
  function takeReading(c) {
    const known = page.circuits.has(c.unit);
    page.circuits.set(c.unit, c);
    if (!known) {
      page.circuits = new Map([...page.circuits.entries()].sort((a, b) => a[0] - b[0]));
      renderCircuits();
    } else {
      renderCircuit(c);
      renderTotals();
    }
    const day = c.last_reading ? c.last_reading.slice(0, 10) : null;
    const h = hourOf(c.last_reading);
    if (day && page.today && day !== isoOf(page.today)) {
      // Midnight: a new day begins on the page too.
      start();
      return;
    }
    if (h != null) {
      const s = page.series.get(c.unit) || { x: [], y: [] };
      s.x.push(h);
      s.y.push(c.power_w);
      page.series.set(c.unit, s);
      queueRedraw();
    }
  }

  function isoOf(day) {
    const [m, d, y] = day.split("-");
    return y + "-" + m + "-" + d;
  }

  function queueRedraw() {
    if (page.redrawQueued)
      return;
    page.redrawQueued = true;
    setTimeout(() => {
      page.redrawQueued = false;
      drawToday();
      if (page.days) {
        const last = page.days.labels.length - 1;
        for (const c of page.circuits.values()) {
          if (!page.days.kwh.has(c.unit))
            continue;
          page.days.kwh.get(c.unit)[last] = c.today_kwh;
        }
        drawDays();
      }
    }, 1000);
  }

  let events = null;
  let opened = false;
  function listen() {
    if (events)
      return;
    events = new EventSource("/api/v1/events");
    events.addEventListener("open", () => {
      // After a reconnect: what came meanwhile is in the live state.
      if (opened)
        getJson("/api/v1/live").then(takeLive, () => {});
      opened = true;
    });
    events.addEventListener("error", () => {
      // A refused stream (the server's listeners all taken) is not retried by the browser:
      // the page asks again a little later.
      if (events.readyState === EventSource.CLOSED) {
        events = null;
        setTimeout(listen, 15000);
      }
    });
    events.addEventListener("reading", (e) => takeReading(JSON.parse(e.data)));
    events.addEventListener("line", (e) => {
      const line = JSON.parse(e.data);
      if (page.live) {
        page.live.line = line.line;
        page.live.line_text = line.line_text;
        renderLine(page.live);
      }
    });
    events.addEventListener("alerts", (e) => renderAlerts(JSON.parse(e.data).alerts));
    for (const name of ["loaded", "circuits"])
      events.addEventListener(name, () => getJson("/api/v1/live").then(takeLive, () => {}));
    // More came at once than the stream carries: the whole state again.
    events.addEventListener("resync", () => getJson("/api/v1/live").then(takeLive, () => {}).then(() => loadToday(null), () => {}));
  }

  async function start() {
    try {
      const now = new Date();
      const guess = dayText(new Date(Date.UTC(now.getFullYear(), now.getMonth(), now.getDate(), 12)));
      const early = page.ready ? null : getJson("/api/v1/day/" + guess).catch(() => null);
      const live = await getJson("/api/v1/live");
      takeLive(live);
      page.today = live.today;
      listen();
      await loadToday(early);
      if (!page.ready) {
        page.ready = true;
        performance.mark("corvane-first-chart");
        document.body.dataset.ready = "1";
      }
      await Promise.all([loadDays(), loadMonths()]);
      document.body.dataset.charts = "drawn";
    } catch (error) {
      byId("line").textContent = "The server cannot be reached: " + error.message;
    }
  }

  let resizeQueued = false;
  window.addEventListener("resize", () => {
    if (resizeQueued)
      return;
    resizeQueued = true;
    requestAnimationFrame(() => {
      resizeQueued = false;
      for (const [chart, id] of [[page.todayChart, "today-chart"], [page.daysChart, "days-chart"]])
        if (chart)
          chart.setSize({ width: chartWidth(byId(id)), height: chartHeight() });
    });
  });

  start();
})();
