// Drawing of the kvsa default report template's charts as inline SVG: pie,
// column, horizontal bar and line charts with one or more series, the
// legend, the unit caption, the value guide (a box with the value under the
// pointer, in the guide's decimals and suffix), the label skip and the
// scroll window of a long line chart (wheel, arrow keys, dragging). Labels
// and legend entries too long for their room are cut in the middle, kept
// apart from each other and whole on hover; none reaches past the chart's
// edges. chart-player.js reads the chart files and calls render(box, chart).
//
// Every text of a chart is set as a text node or an attribute value, never
// as markup.
(function () {
  'use strict';
  if (window.kvsaChartSvg) return;

  var SVGNS = 'http://www.w3.org/2000/svg';
  var COLORS = ['#3d7ab8', '#f28e2b', '#59a14f', '#e15759', '#76b7b2', '#edc948',
                '#b07aa1', '#ff9da7', '#9c755f', '#86bcb6', '#8cd17d', '#bab0ac'];
  var MSG_EMPTY = 'No data to chart.';
  var CHAR_WIDTH = 0.62;  // average glyph width per pixel of font size

  function clear(node) {
    while (node.firstChild) node.removeChild(node.firstChild);
  }

  function intAttr(node, name, fallback) {
    var v = node ? parseInt(node.getAttribute(name), 10) : NaN;
    return isFinite(v) ? v : fallback;
  }

  // ---- drawing helpers --------------------------------------------------

  function el(parent, tag, attrs, text) {
    var node = document.createElementNS(SVGNS, tag);
    for (var k in attrs) if (Object.prototype.hasOwnProperty.call(attrs, k)) node.setAttribute(k, String(attrs[k]));
    if (text !== undefined) node.appendChild(document.createTextNode(text));
    if (parent) parent.appendChild(node);
    return node;
  }

  // ---- labels -----------------------------------------------------------
  //
  // A label longer than its room is cut in the middle ("/blog/2024/…-3.html"),
  // so labels that share a long beginning stay apart; where cut labels of one
  // set still read alike, their cut moves to where the texts differ. A cut
  // label holds its whole text as its title (shown on hover). Labels are cut
  // by characters, never inside one (surrogate pairs stay whole).

  function chars(text) { return Array.from ? Array.from(String(text)) : String(text).split(''); }

  // How many characters of a font size fit in px pixels (at least 1).
  function fitChars(px, size) { return Math.max(1, Math.floor(px / (size * CHAR_WIDTH))); }

  function cutMiddle(c, max) {
    if (c.length <= max) return c.join('');
    if (max < 3) return c.slice(0, max).join('');
    var head = Math.ceil((max - 1) / 2), tail = max - 1 - head;
    return c.slice(0, head).join('') + '\u2026' + (tail ? c.slice(c.length - tail).join('') : '');
  }

  // max characters around position at (a window that shows where texts part).
  function cutAround(c, max, at) {
    if (c.length <= max) return c.join('');
    var from = Math.max(0, Math.min(at - Math.floor(max / 2), c.length - max));
    var shown = c.slice(from, from + max);
    if (from > 0) shown[0] = '\u2026';
    if (from + max < c.length) shown[shown.length - 1] = '\u2026';
    return shown.join('');
  }

  // The shown texts of one set of labels, each at most max characters.
  function distinctCuts(texts, max) {
    var c = [], shown = [], i;
    for (i = 0; i < texts.length; i++) {
      c.push(chars(texts[i]));
      shown.push(cutMiddle(c[i], max));
    }
    for (var round = 0; round < 8; round++) {
      var groups = {}, again = false;
      for (i = 0; i < texts.length; i++) {
        if (c[i].length <= max) continue;
        (groups['\u0000' + shown[i]] = groups['\u0000' + shown[i]] || []).push(i);
      }
      for (var key in groups) {
        var g = groups[key];
        var whole = {};
        for (i = 0; i < g.length; i++) whole['\u0000' + texts[g[i]]] = true;
        if (Object.keys(whole).length < 2) continue;  // the same text: the same label
        // The first position where the texts of the group part.
        var at = 0;
        for (;; at++) {
          var ch = c[g[0]][at], same = at < c[g[0]].length;
          for (i = 1; i < g.length && same; i++) same = c[g[i]][at] === ch;
          if (!same) break;
        }
        for (i = 0; i < g.length; i++) shown[g[i]] = cutAround(c[g[i]], max, at);
        again = true;
      }
      if (!again) break;
    }
    return shown;
  }

  // The width of a drawn text: measured where the page lays it out, else
  // estimated from its length.
  function textWidth(node, shown, size) {
    var w = 0;
    try { w = node.getComputedTextLength(); } catch (e) { w = 0; }
    return w > 0 ? w : chars(shown).length * size * CHAR_WIDTH;
  }

  // A label at x, y showing shown (its text as the title when cut), moved
  // left or right just enough to stay between the chart's edges.
  function label(parent, x, y, text, shown, attrs, chartWidth) {
    attrs.x = x;
    attrs.y = y;
    var node = el(parent, 'text', attrs, shown);
    if (shown !== text) el(node, 'title', {}, text);
    if (chartWidth) {
      var w = textWidth(node, shown, attrs['font-size'] || 11), anchor = attrs['text-anchor'] || 'start';
      var lo = anchor === 'middle' ? x - w / 2 : anchor === 'end' ? x - w : x;
      var shift = Math.max(2 - lo, Math.min(0, chartWidth - 2 - (lo + w)));
      if (shift) node.setAttribute('x', x + shift);
    }
    return node;
  }

  function format(v, decimals) {
    var s = Math.abs(v).toFixed(decimals);
    var dot = s.indexOf('.');
    var whole = dot < 0 ? s : s.substring(0, dot);
    var rest = dot < 0 ? '' : s.substring(dot);
    whole = whole.replace(/\B(?=(\d{3})+(?!\d))/g, ',');
    return (v < 0 && Number(s) !== 0 ? '-' : '') + whole + rest;
  }

  // Round steps for a value axis from lo (0 or below) to about hi.
  function ticks(lo, hi) {
    if (hi <= lo) hi = lo + 1;
    var raw = (hi - lo) / 5;
    var mag = Math.pow(10, Math.floor(Math.log(raw) / Math.LN10));
    var step = mag * (raw / mag > 5 ? 10 : raw / mag > 2 ? 5 : raw / mag > 1 ? 2 : 1);
    var out = [];
    for (var v = Math.floor(lo / step) * step; v < hi + step * 0.999; v += step) out.push(Math.round(v / step) * step);
    var decimals = step >= 1 ? 0 : Math.min(10, Math.ceil(-Math.log(step) / Math.LN10));
    return {values: out, min: out[0], max: out[out.length - 1], decimals: decimals};
  }

  function valueRange(chart, from, to) {
    var lo = 0, hi = 0;
    for (var s = 0; s < chart.series.length; s++) {
      var vals = chart.series[s].values;
      for (var i = from; i < to; i++) {
        if (vals[i] > hi) hi = vals[i];
        if (vals[i] < lo) lo = vals[i];
      }
    }
    return ticks(lo, hi);
  }

  // The value guide: a box that follows the pointer over the data.
  function makeGuide(svg, chart, width) {
    var group = el(svg, 'g', {'class': 'kvsa-guide', 'visibility': 'hidden', 'pointer-events': 'none'});
    var back = el(group, 'rect', {rx: 4, ry: 4, fill: '#fffff0', stroke: '#cc3333', 'stroke-width': 1, opacity: 0.95});
    var text = el(group, 'text', {'font-size': 11, fill: '#222222'});
    return {
      show: function (x, y, lines) {
        clear(text);
        var longest = 0;
        for (var i = 0; i < lines.length; i++) {
          el(text, 'tspan', {x: 8, dy: i ? 14 : 15}, lines[i]);
          longest = Math.max(longest, lines[i].length);
        }
        var w = Math.min(width - 4, longest * 11 * CHAR_WIDTH + 16), h = lines.length * 14 + 8;
        back.setAttribute('width', w);
        back.setAttribute('height', h);
        var gx = Math.max(2, Math.min(x + 12, width - w - 2)), gy = Math.max(2, y - h - 8);
        group.setAttribute('transform', 'translate(' + gx + ',' + gy + ')');
        group.setAttribute('visibility', 'visible');
      },
      hide: function () { group.setAttribute('visibility', 'hidden'); }
    };
  }

  function valueText(chart, v) { return format(v, chart.decimals) + chart.suffix; }

  function pointerAt(svg, evt) {
    var r = svg.getBoundingClientRect();
    return {x: evt.clientX - r.left, y: evt.clientY - r.top};
  }

  function caption(svg, chart, x) {
    if (chart.caption) el(svg, 'text', {'class': 'kvsa-caption', x: x, y: 16, 'font-size': 11, 'font-weight': 'bold', fill: '#444444'}, chart.caption);
  }

  // Series names along the bottom edge, in rows of items at least
  // LEGEND_ITEM pixels wide; render() makes the chart taller by the rows
  // beyond the first.
  var LEGEND_ITEM = 150, LEGEND_ROW = 16;

  function legendLayout(chart, width) {
    var n = chart.legend && chart.type !== 'pie' ? chart.series.length : 0;
    if (!n) return {rows: 0, perRow: 0, each: 0};
    var room = width - 20;
    var each = Math.max(Math.min(LEGEND_ITEM, room), Math.floor(room / n));
    var perRow = Math.max(1, Math.floor(room / each));
    return {rows: Math.ceil(n / perRow), perRow: perRow, each: Math.floor(room / Math.min(n, perRow))};
  }

  // The height that legend rows beyond the first add to a chart.
  function legendExtra(chart, width) { return Math.max(0, legendLayout(chart, width).rows - 1) * LEGEND_ROW; }

  function seriesLegend(svg, chart, width, height) {
    var layout = legendLayout(chart, width);
    if (!layout.rows) return;
    var names = [];
    for (var s = 0; s < chart.series.length; s++) names.push(chart.series[s].name);
    var shown = distinctCuts(names, fitChars(layout.each - 20, 11));
    for (s = 0; s < chart.series.length; s++) {
      var row = Math.floor(s / layout.perRow), col = s % layout.perRow;
      var x = 10 + col * layout.each, y = height - 10 - (layout.rows - 1 - row) * LEGEND_ROW;
      var item = el(svg, 'g', {'class': 'kvsa-legend'});
      el(item, 'rect', {x: x, y: y - 9, width: 10, height: 10, fill: chart.series[s].color});
      label(item, x + 14, y, names[s], shown[s], {'font-size': 11, fill: '#333333'}, width);
    }
  }

  function valueAxis(svg, scale, left, top, w, h, horizontal) {
    for (var i = 0; i < scale.values.length; i++) {
      var v = scale.values[i];
      var f = (v - scale.min) / (scale.max - scale.min || 1);
      var t = format(v, scale.decimals);
      if (horizontal) {
        var x = left + f * w;
        el(svg, 'line', {x1: x, y1: top, x2: x, y2: top + h, stroke: '#000000', 'stroke-opacity': 0.1});
        el(svg, 'text', {x: x, y: top + h + 14, 'font-size': 9, 'text-anchor': 'middle', fill: '#555555'}, t);
      } else {
        var y = top + h - f * h;
        el(svg, 'line', {x1: left, y1: y, x2: left + w, y2: y, stroke: '#000000', 'stroke-opacity': 0.1});
        el(svg, 'text', {x: left - 6, y: y + 3, 'font-size': 9, 'text-anchor': 'end', fill: '#555555'}, t);
      }
    }
  }

  // ---- chart types ------------------------------------------------------

  function render(box, chart) {
    var width = intAttr(box, 'data-width', 600), height = intAttr(box, 'data-height', 400);
    if (width < 100) width = 600;
    if (height < 80) height = 400;
    clear(box);
    for (var c = 0; c < chart.series.length; c++) chart.series[c].color = COLORS[c % COLORS.length];
    // Legend rows beyond the first make the chart taller, not the plot smaller.
    var extra = legendExtra(chart, width);
    if (extra) {
      height += extra;
      box.style.height = height + 'px';
    }
    var svg = el(null, 'svg', {width: width, height: height, viewBox: '0 0 ' + width + ' ' + height,
                               'class': 'kvsa-chart-svg', 'font-family': chart.font + ', Verdana, Arial, sans-serif'});
    svg.setAttribute('data-type', chart.type);
    box.appendChild(svg);
    ({pie: pie, column: column, bar: bar, line: line})[chart.type](svg, chart, width, height);
  }

  function pie(svg, chart, width, height) {
    var series = chart.series[0] || {values: []};
    var total = 0, i;
    for (i = 0; i < chart.categories.length; i++) if (series.values[i] > 0) total += series.values[i];
    var legendWidth = chart.legend ? Math.min(220, width * 0.38) : 0;
    var cx = (width - legendWidth) / 2, cy = height / 2;
    var r = Math.max(20, Math.min(cx - 50, cy - 30));
    var guide;
    if (total <= 0) {
      el(svg, 'text', {x: cx, y: cy, 'text-anchor': 'middle', 'font-size': 12, fill: '#666666'}, MSG_EMPTY);
    }
    var angle = -Math.PI / 2;
    for (i = 0; i < chart.categories.length && total > 0; i++) {
      var v = series.values[i] > 0 ? series.values[i] : 0;
      if (!v) continue;
      var share = v / total, a2 = angle + share * 2 * Math.PI, color = COLORS[i % COLORS.length];
      var slice;
      if (share >= 0.9999) {
        slice = el(svg, 'circle', {cx: cx, cy: cy, r: r, fill: color});
      } else {
        var x1 = cx + r * Math.cos(angle), y1 = cy + r * Math.sin(angle);
        var x2 = cx + r * Math.cos(a2), y2 = cy + r * Math.sin(a2);
        slice = el(svg, 'path', {d: 'M' + cx + ',' + cy + ' L' + x1 + ',' + y1 + ' A' + r + ',' + r + ' 0 ' +
                                    (share > 0.5 ? 1 : 0) + ' 1 ' + x2 + ',' + y2 + ' Z', fill: color});
      }
      slice.setAttribute('class', 'kvsa-slice');
      slice.setAttribute('stroke', '#ffffff');
      slice.setAttribute('stroke-width', 1);
      hover(slice, [chart.categories[i], valueText(chart, v) + ' (' + format(share * 100, 1) + '%)']);
      if (share >= 0.03) {
        var mid = (angle + a2) / 2, right = Math.cos(mid) >= 0;
        el(svg, 'text', {'class': 'kvsa-percent', x: cx + (r + 10) * Math.cos(mid), y: cy + (r + 10) * Math.sin(mid) + 4,
                         'font-size': 11, 'text-anchor': right ? 'start' : 'end', fill: '#333333'},
           format(share * 100, 1) + '%');
      }
      angle = a2;
    }
    if (chart.legend) {
      var rows = Math.max(1, Math.floor((height - 20) / 16)), x = width - legendWidth, y0 = 18;
      var names = chart.categories.slice(0, rows), shown = distinctCuts(names, fitChars(legendWidth - 18, 11));
      for (i = 0; i < chart.categories.length && i < rows; i++) {
        var item = el(svg, 'g', {'class': 'kvsa-legend'});
        var last = i === rows - 1 && chart.categories.length > rows;
        var more = '+' + (chart.categories.length - i);
        el(item, 'rect', {x: x, y: y0 + i * 16 - 9, width: 10, height: 10, fill: last ? '#cccccc' : COLORS[i % COLORS.length]});
        label(item, x + 14, y0 + i * 16, last ? more : names[i], last ? more : shown[i],
              {'font-size': 11, fill: '#333333'}, width);
      }
    }
    guide = makeGuide(svg, chart, width);
    function hover(node, lines) {
      node.addEventListener('mousemove', function (evt) { var p = pointerAt(svg, evt); guide.show(p.x, p.y, lines); });
      node.addEventListener('mouseleave', function () { guide.hide(); });
    }
  }

  // Columns (vertical) or bars (horizontal), one per series in each category.
  function blocks(svg, chart, width, height, horizontal) {
    var n = chart.categories.length, m = Math.max(1, chart.series.length);
    var left, top, w, h, base = height - legendExtra(chart, width);
    if (horizontal) {
      var rc = chart.rect || {};
      left = rc.x > 0 ? rc.x : 200;
      top = rc.y > 0 ? rc.y : 20;
      w = rc.width > 0 ? rc.width : width - left - 80;
      h = rc.height > 0 ? Math.min(rc.height, base - top - 30) : base - top - 40;
    } else {
      left = 60;
      top = 30;
      w = width - left - 20;
      h = base - top - (chart.legend ? 70 : 50);
    }
    caption(svg, chart, horizontal ? 10 : left);
    var scale = valueRange(chart, 0, n);
    valueAxis(svg, scale, left, top, w, h, horizontal);
    var guide;
    var slot = (horizontal ? h : w) / n, thick = Math.max(1, slot * 0.7 / m);
    var zero = (0 - scale.min) / (scale.max - scale.min || 1);
    var longest = 0;
    for (var c = 0; c < n; c++) longest = Math.max(longest, chars(chart.categories[c]).length);
    // Column labels: as many as fit side by side, at most 12 characters each;
    // bar labels: the room left of the bars.
    var every = Math.max(1, Math.ceil((Math.min(longest, 12) * chart.labelSize * CHAR_WIDTH + 4) / slot));
    var shown = horizontal ? distinctCuts(chart.categories, fitChars(left - 14, chart.labelSize + 2))
                           : distinctCuts(chart.categories, fitChars(slot * every - 4, chart.labelSize));
    for (var i = 0; i < n; i++) {
      var start = i * slot + slot * 0.15;
      for (var s = 0; s < chart.series.length; s++) {
        var v = chart.series[s].values[i];
        var f = (v - scale.min) / (scale.max - scale.min || 1);
        var a = Math.min(f, zero), len = Math.max(Math.abs(f - zero), 0);
        var r = horizontal
          ? {x: left + a * w, y: top + start + s * thick, width: Math.max(len * w, v ? 1 : 0), height: thick}
          : {x: left + start + s * thick, y: top + h - (a + len) * h, width: thick, height: Math.max(len * h, v ? 1 : 0)};
        r['class'] = 'kvsa-bar';
        r.fill = chart.series[s].color;
        var node = el(svg, 'rect', r);
        hover(node, [chart.categories[i], (chart.series.length > 1 ? chart.series[s].name + ': ' : '') + valueText(chart, v)]);
      }
      if (horizontal) {
        label(svg, left - 6, top + i * slot + slot / 2 + 4, chart.categories[i], shown[i],
              {'class': 'kvsa-label', 'font-size': chart.labelSize + 2, 'text-anchor': 'end', fill: '#333333'}, width);
      } else if (i % every === 0) {
        label(svg, left + i * slot + slot / 2, top + h + 16, chart.categories[i], shown[i],
              {'class': 'kvsa-label', 'font-size': chart.labelSize, 'text-anchor': 'middle', fill: '#333333'}, width);
      }
    }
    el(svg, 'line', horizontal ? {x1: left + zero * w, y1: top, x2: left + zero * w, y2: top + h, stroke: '#666666'}
                               : {x1: left, y1: top + h - zero * h, x2: left + w, y2: top + h - zero * h, stroke: '#666666'});
    seriesLegend(svg, chart, width, height);
    guide = makeGuide(svg, chart, width);
    function hover(node, lines) {
      node.addEventListener('mousemove', function (evt) { var p = pointerAt(svg, evt); guide.show(p.x, p.y, lines); });
      node.addEventListener('mouseleave', function () { guide.hide(); });
    }
  }

  function column(svg, chart, width, height) { blocks(svg, chart, width, height, false); }
  function bar(svg, chart, width, height) { blocks(svg, chart, width, height, true); }

  // Lines, with a window of span points and a scroll bar when the file asks
  // for one; the value scale covers every point, so it stays while scrolling.
  function line(svg, chart, width, height) {
    var n = chart.categories.length;
    var rc = chart.rect || {};
    var left = rc.x > 0 ? rc.x : 60, top = rc.y > 0 ? rc.y : 30;
    var w = rc.width > 0 ? rc.width : width - left - 20;
    var h = rc.height > 0 ? rc.height : height - legendExtra(chart, width) - top - (chart.legend ? 70 : 50);
    var span = chart.scroll && n > chart.scroll.span ? chart.scroll.span : n;
    var first = chart.scroll ? Math.min(chart.scroll.start, n - span) : 0;
    caption(svg, chart, left);
    var scale = valueRange(chart, 0, n);
    valueAxis(svg, scale, left, top, w, h, false);
    var plot = el(svg, 'g', {'class': 'kvsa-plot'});
    var cursor = el(svg, 'line', {y1: top, y2: top + h, stroke: '#cc3333', 'stroke-width': 1, visibility: 'hidden'});
    var handle = null;
    seriesLegend(svg, chart, width, height);
    var guide = makeGuide(svg, chart, width);

    function xAt(i) { return left + (span > 1 ? (i - first) * w / (span - 1) : w / 2); }
    function yAt(v) { return top + h - (v - scale.min) / (scale.max - scale.min || 1) * h; }

    // Axis labels, each cut to the room between two shown labels; the first
    // and the last are moved inside the chart rather than cut at its edge.
    var shown = distinctCuts(chart.categories,
                             fitChars((chart.skip + 1) * w / Math.max(1, span - 1) - 4, chart.labelSize));

    function paint() {
      clear(plot);
      for (var i = first; i < first + span; i++) {
        if (i % (chart.skip + 1) === 0) {
          label(plot, xAt(i), top + h + 16, chart.categories[i], shown[i],
                {'class': 'kvsa-label', 'font-size': chart.labelSize, 'text-anchor': 'middle', fill: '#333333'}, width);
        }
      }
      for (var s = 0; s < chart.series.length; s++) {
        var pts = [];
        for (i = first; i < first + span; i++) pts.push(xAt(i).toFixed(1) + ',' + yAt(chart.series[s].values[i]).toFixed(1));
        el(plot, 'polyline', {'class': 'kvsa-line', points: pts.join(' '), fill: 'none',
                              stroke: chart.series[s].color, 'stroke-width': 2, 'stroke-linejoin': 'round'});
      }
      if (handle) {
        handle.setAttribute('x', chart.scroll.x + chart.scroll.width * first / n);
        handle.setAttribute('width', Math.max(10, chart.scroll.width * span / n));
      }
    }

    function moveTo(f) {
      f = Math.max(0, Math.min(n - span, Math.round(f)));
      if (f !== first) {
        first = f;
        paint();
      }
    }

    if (span < n) {
      var sc = chart.scroll;
      var track = el(svg, 'rect', {'class': 'kvsa-scroll', x: sc.x, y: sc.y, width: sc.width, height: sc.height,
                                   fill: '#000000', 'fill-opacity': 0.08, stroke: '#000000', 'stroke-opacity': 0.3});
      handle = el(svg, 'rect', {'class': 'kvsa-scroll-handle', y: sc.y + 2, height: sc.height - 4, rx: 3, ry: 3,
                                fill: '#3d7ab8', 'fill-opacity': 0.7, cursor: 'grab'});
      var dragFrom = null;
      handle.addEventListener('pointerdown', function (evt) {
        dragFrom = {x: evt.clientX, first: first};
        if (handle.setPointerCapture) handle.setPointerCapture(evt.pointerId);
        evt.preventDefault();
      });
      handle.addEventListener('pointermove', function (evt) {
        if (dragFrom) moveTo(dragFrom.first + (evt.clientX - dragFrom.x) * n / sc.width);
      });
      handle.addEventListener('pointerup', function () { dragFrom = null; });
      track.addEventListener('click', function (evt) {
        moveTo((pointerAt(svg, evt).x - sc.x) * n / sc.width - span / 2);
      });
      svg.addEventListener('wheel', function (evt) {
        moveTo(first + (evt.deltaY || evt.deltaX) / Math.abs(evt.deltaY || evt.deltaX || 1) * Math.max(1, Math.round(span / 10)));
        evt.preventDefault();
      });
      svg.setAttribute('tabindex', '0');
      svg.addEventListener('keydown', function (evt) {
        if (evt.key === 'ArrowLeft') moveTo(first - 1);
        else if (evt.key === 'ArrowRight') moveTo(first + 1);
      });
    }
    paint();

    var area = el(svg, 'rect', {x: left, y: top, width: w, height: h, fill: 'transparent'});
    svg.insertBefore(area, cursor);
    area.addEventListener('mousemove', function (evt) {
      var p = pointerAt(svg, evt);
      var i = Math.max(first, Math.min(first + span - 1, Math.round(first + (p.x - left) * (span - 1) / (w || 1))));
      cursor.setAttribute('x1', xAt(i));
      cursor.setAttribute('x2', xAt(i));
      cursor.setAttribute('visibility', 'visible');
      var lines = [chart.categories[i]];
      for (var s = 0; s < chart.series.length; s++) {
        lines.push((chart.series.length > 1 ? chart.series[s].name + ': ' : '') + valueText(chart, chart.series[s].values[i]));
      }
      guide.show(p.x, p.y, lines);
    });
    area.addEventListener('mouseleave', function () {
      cursor.setAttribute('visibility', 'hidden');
      guide.hide();
    });
  }

  window.kvsaChartSvg = {render: render};
})();
