/*
 * Builds the dashboard's HTML pages from raw-string templates that carry %NAME% markers.
 * withShared splices in the common head, helper script and live cards, then landing() and help()
 * fill the per-request values, always inserting text that comes from a show last and escaped for
 * where it lands. The remote and view pages carry no data of their own: their scripts poll
 * /api/status and redraw from the JSON, and the remote page also sends its control routes with the
 * PIN in the X-Remote-PIN header. The help page is built apart from the shared pieces and lists
 * the routes of each loaded cue.
 */
#include "WebDashboardPages.h"

#include "model/TextRendering.h"

namespace {

// The head every dark page shares: language, no zooming, full-screen web app, colours and cards.
const char *const sharedHead = R"PAGE(<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1, maximum-scale=1, user-scalable=no">
<meta name="apple-mobile-web-app-capable" content="yes">
<meta name="mobile-web-app-capable" content="yes">
<meta name="apple-mobile-web-app-status-bar-style" content="black-translucent">
<style>
*{box-sizing:border-box;margin:0;padding:0;-webkit-tap-highlight-color:transparent}
body{background:#0a0a0a;color:#fff;font-family:-apple-system,BlinkMacSystemFont,"Segoe UI",system-ui,sans-serif;min-height:100vh}
.mono{font-variant-numeric:tabular-nums;font-family:ui-monospace,"SF Mono",Menlo,monospace}
a{color:inherit;text-decoration:none}
.card{background:#1c1c1e;border-radius:14px;padding:14px;margin:10px 12px}
.hdr{position:sticky;top:0;z-index:5;background:rgba(10,10,10,.95);display:flex;align-items:center;gap:10px;padding:12px;border-bottom:1px solid #222}
.hdr .name{flex:1;font-weight:700;overflow:hidden;text-overflow:ellipsis;white-space:nowrap}
.back{color:#0a84ff}
.conn{font-size:12px;color:#8e8e93;display:flex;align-items:center;gap:5px}
.dot{width:9px;height:9px;border-radius:50%;background:#34c759;display:inline-block}
.dot.off{background:#ff3b30}
.label{font-size:12px;font-weight:700;letter-spacing:.08em;color:#8e8e93;margin-bottom:6px}
.live-label{color:#ff3b30}
.pulse{width:10px;height:10px;border-radius:50%;background:#ff3b30;display:inline-block;animation:pulse 1s infinite}
@keyframes pulse{50%{opacity:.3}}
@keyframes blink{50%{opacity:0}}
.blink{animation:blink .5s step-end infinite}
.big{font-size:56px;font-weight:700}
.over{color:#ff9500}.warn{color:#ffcc00}.urgent{color:#ff3b30}
.bar{height:6px;background:#333;border-radius:3px;overflow:hidden;margin:8px 0}
.bar>div{height:100%;background:#ff3b30}
.bar.over>div{background:#ff9500}
.row{display:flex;align-items:center;gap:10px;padding:10px 12px;border-bottom:1px solid #1c1c1e}
.row .num{width:26px;color:#8e8e93}.row .t{flex:1;min-width:0;overflow-wrap:anywhere}
.row .rdot{width:10px;height:10px;border-radius:50%;background:#555}
.row.live{background:rgba(255,59,48,.15)}.row.live .rdot{background:#ff3b30;animation:pulse 1s infinite}
.row.standby .rdot{background:#34c759}.row.done{opacity:.4}
.sub{font-size:12px;color:#8e8e93}
.type{flex:none;font-size:11px;padding:2px 6px;border-radius:6px;background:#5e2a84}
.type.instart{background:#0a84ff}.type.countdown{background:#ff9500}.type.playlist{background:#5856d6}
.atem{display:flex;gap:14px;align-items:center}
.pgm{color:#ff3b30;font-weight:700}.pvw{color:#34c759;font-weight:700}
.sched{color:#0a84ff}
.hidden{display:none!important}
.empty{text-align:center;color:#8e8e93;padding:40px}
</style>
)PAGE";

// Helpers for the remote and view pages; the landing page takes the head but not this script. fmt
// turns seconds into mm:ss and marks a negative count with a plus, so overtime reads upward:
// fmt(-75) floors to -75 and gives "+01:15", and fmt(125.7) gives "02:05". fmtLong drops the sign
// and adds hours only when there are any: 3725 gives "1:02:05". Both show zeros for anything that
// is not a number. esc is for text put through innerHTML. setConn and atemBar need the conn-dot,
// conn-text, atem, pgm and pvw elements that each including page provides.
const char *const sharedScript = R"PAGE(
function fmt(s){if(typeof s!=='number'||isNaN(s))return '00:00';var f=Math.floor(s),neg=f<0,a=Math.abs(f);
var m=Math.floor(a/60),x=a%60;return (neg?'+':'')+String(m).padStart(2,'0')+':'+String(x).padStart(2,'0');}
function fmtLong(s){if(typeof s!=='number'||isNaN(s))return '00:00:00';var a=Math.abs(Math.floor(s));
var h=Math.floor(a/3600),m=Math.floor(a%3600/60),x=a%60;
if(h>0)return h+':'+String(m).padStart(2,'0')+':'+String(x).padStart(2,'0');
return String(m).padStart(2,'0')+':'+String(x).padStart(2,'0');}
function esc(t){return String(t==null?'':t).replace(/&/g,'&amp;').replace(/</g,'&lt;').replace(/>/g,'&gt;').replace(/"/g,'&quot;').replace(/'/g,'&#39;');}
function $(id){return document.getElementById(id);}
function setConn(ok){$('conn-dot').className=ok?'dot':'dot off';$('conn-text').textContent=ok?'Verbonden':'Geen verbinding';}
function atemBar(d){var a=d.atem;$('atem').classList.toggle('hidden',!a);
if(a){$('pgm').textContent='PGM '+a.pgm;$('pvw').textContent='PVW '+a.pvw;}}
)PAGE";

// The name line starts as a loading text and is replaced by one status fetch. It shows the show
// name from the JSON, with a live mark while the show runs, or the %SHOW% value from when the page
// was built if that name is empty or the fetch fails. Both %SHOW% sites sit inside single-quoted
// script strings, which is why landing() escapes the name for a script string and not for HTML.
const char *const landingPage = R"PAGE(<!DOCTYPE html>
<html lang="nl"><head>%HEAD%<title>Lumastage</title>
<style>
.wrap{max-width:480px;margin:0 auto;padding:40px 16px;text-align:center}
.logo{width:72px;height:72px;border-radius:50%;background:#ff3b30;display:flex;align-items:center;justify-content:center;font-size:30px;margin:0 auto 16px}
h1{font-size:28px;margin-bottom:6px}#show{color:#8e8e93;margin-bottom:28px}
.link{display:block;text-align:left;padding:18px}.link h2{font-size:20px;margin-bottom:4px}
footer{color:#555;font-size:12px;margin-top:30px}
</style></head><body><div class="wrap">
<div class="logo">▶</div><h1>Lumastage</h1><div id="show">Laden…</div>
<a class="card link" href="/remote"><h2>Remote</h2><div class="sub">Bedien de show — GO, STOP en cue selectie</div></a>
<a class="card link" href="/view"><h2>Meekijken</h2><div class="sub">Bekijk de lopende show zonder te kunnen bedienen</div></a>
<footer>%IP%:%PORT% · Lumastage Live Dashboard</footer></div>
<script>
fetch('/api/status').then(function(r){return r.json();}).then(function(d){
var name=d.showName||'%SHOW%';document.getElementById('show').textContent=d.isRunning?'🔴 '+name+' — LIVE':name;
}).catch(function(){document.getElementById('show').textContent='%SHOW%';});
</script></body></html>)PAGE";

// The live cards both the remote and the view page show: the running cue, the next one, the switcher and
// the running order.
const char *const sharedLiveCards =
    R"PAGE(<div class="card hidden" id="now"><div class="label live-label"><span class="pulse"></span> ▶ NU LIVE</div>
<div id="now-title" style="font-size:20px;font-weight:700"></div><div class="big mono" id="now-timer"></div>
<div class="bar" id="now-bar"><div id="now-progress" style="width:0%"></div></div>
<div class="sub mono"><span id="now-elapsed"></span> / <span id="now-duration"></span></div></div>

<div class="card hidden" id="standby"><div class="label" style="color:#34c759">VOLGENDE</div><div id="standby-title"></div></div>

<div class="card hidden atem" id="atem"><b>ATEM</b><span class="pgm" id="pgm"></span><span class="pvw" id="pvw"></span></div>

<div id="cues"></div>)PAGE";

// The page starts behind a PIN pad: four digits are sent once to /api/pin, and only an ok answer
// keeps them as the pin and starts polling. Every control route then carries that pin, and a 401
// on any of them clears it and shows the pad again. The status is polled every 500 ms. Tapping a
// cue row opens a confirm sheet before /api/cue/{index} is sent. A row marked done that lies after
// the running cue is drawn as upcoming, and so is any state other than live, standby or done.
// Titles, notes and types go through esc because the list is built as one innerHTML string.
const char *const remotePage = R"PAGE(<!DOCTYPE html>
<html lang="nl"><head>%HEAD%<title>Lumastage Live</title>
<style>
body{padding-bottom:110px}
#pin{position:fixed;inset:0;z-index:50;background:#0a0a0a;display:flex;flex-direction:column;align-items:center;justify-content:center;gap:14px}
#pin h1{font-size:24px}
.pdots{display:flex;gap:14px;margin:8px 0}.pdots span{width:16px;height:16px;border-radius:50%;border:2px solid #fff}
.pdots span.f{background:#fff}
.keys{display:grid;grid-template-columns:repeat(3,72px);gap:14px}
.keys button{height:72px;border-radius:50%;border:0;background:#2c2c2e;color:#fff;font-size:26px}
#pin-error{color:#ff3b30;min-height:20px}
.bottom{position:fixed;left:0;right:0;bottom:0;display:flex;gap:12px;padding:12px;background:#0a0a0a;border-top:1px solid #222}
#go{flex:1;height:72px;border:0;border-radius:16px;background:#ff3b30;color:#fff;font-size:32px;font-weight:800}
#go.pressed{background:#a3261f}
#stop{width:90px;height:72px;border:0;border-radius:16px;background:#2c2c2e;color:#fff;font-size:30px}
.hint{color:#8e8e93}
#sheet{position:fixed;inset:0;z-index:40;background:rgba(0,0,0,.6);display:flex;align-items:flex-end}
#sheet .panel{background:#1c1c1e;width:100%;border-radius:18px 18px 0 0;padding:20px;display:flex;flex-direction:column;gap:12px}
#sheet button{height:54px;border:0;border-radius:12px;font-size:18px;color:#fff;background:#2c2c2e}
#sheet #sheet-play{background:#ff3b30}
.nb-bar{height:4px;background:#ff3b30;border-radius:2px}
</style></head><body>
<div id="pin"><h1>Lumastage Remote</h1><div>Voer de PIN-code in</div>
<div class="pdots" id="pin-dots"><span></span><span></span><span></span><span></span></div>
<div class="keys">
<button onclick="pinKey('1')">1</button><button onclick="pinKey('2')">2</button><button onclick="pinKey('3')">3</button>
<button onclick="pinKey('4')">4</button><button onclick="pinKey('5')">5</button><button onclick="pinKey('6')">6</button>
<button onclick="pinKey('7')">7</button><button onclick="pinKey('8')">8</button><button onclick="pinKey('9')">9</button>
<button onclick="pinKey('del')">⌫</button><button onclick="pinKey('0')">0</button><button onclick="pinKey('clear')">✕</button>
</div><div id="pin-error"></div></div>

<div class="hdr"><a class="back" href="/">‹ Terug</a><div class="name" id="show-name">Lumastage</div>
<div class="mono" id="show-timer"></div><div class="conn"><span id="conn-dot" class="dot"></span><span id="conn-text">Verbonden</span></div></div>

<div class="card hidden" id="sched"><div class="label sched">GEPLANDE START</div>
<div id="sched-at"></div><div class="big mono sched" id="sched-timer"></div></div>

<div class="card hidden" id="nextcue"><div class="label">VOLGENDE CUE START OVER</div>
<div class="big mono" id="nc-timer"></div><div id="nc-title"></div><div class="sub" id="nc-at"></div>
<div class="nb-bar" id="nc-bar"></div></div>

%LIVECARDS%

<div id="sheet" class="hidden" onclick="if(event.target===this)closeSheet()"><div class="panel">
<div class="label">CUE STARTEN</div><div id="sheet-title" style="font-size:20px;font-weight:700"></div>
<button id="sheet-play" onclick="confirmCue()">▶ Speel cue af</button><button onclick="closeSheet()">Annuleer</button></div></div>

<div class="bottom"><button id="go" onclick="goPressed()">GO</button><button id="stop" onclick="control('/api/stop')">&#9632;</button></div>
<script>%SHARED%
// The PIN lives in this page's memory only: never in the page text and never in browser storage.
var entry='',pin='',last=null,pendingCue=null;
function showPin(show){$('pin').classList.toggle('hidden',!show);}
function drawDots(){var s=$('pin-dots').children;for(var i=0;i<4;i++)s[i].className=i<entry.length?'f':'';}
function lock(){pin='';entry='';drawDots();showPin(true);}
function pinKey(k){
if(k==='del')entry=entry.slice(0,-1);else if(k==='clear')entry='';else if(entry.length<4)entry+=k;
drawDots();if(entry.length!==4)return;
var tried=entry;
fetch('/api/pin',{headers:{'X-Remote-PIN':tried}}).then(function(r){
if(r.ok){pin=tried;entry='';drawDots();showPin(false);poll();}
else{$('pin-error').textContent='Onjuiste PIN — probeer opnieuw';entry='';drawDots();
setTimeout(function(){$('pin-error').textContent='';},2000);}
}).catch(function(){entry='';drawDots();});}
function control(url){return fetch(url,{headers:{'X-Remote-PIN':pin}}).then(function(r){if(r.status===401)lock();return r;}).catch(function(){});}
function goPressed(){var g=$('go');g.classList.add('pressed');setTimeout(function(){g.classList.remove('pressed');},200);control('/api/go');}
function openSheet(i){if(!last||!last.cues[i])return;pendingCue=i;$('sheet-title').textContent=last.cues[i].title;$('sheet').classList.remove('hidden');}
function closeSheet(){pendingCue=null;$('sheet').classList.add('hidden');}
function confirmCue(){var i=pendingCue;closeSheet();if(i===null)return;control('/api/cue/'+i).then(poll);}
function update(d){
last=d;$('show-name').textContent=d.showName||'Lumastage';
$('show-timer').textContent=d.showElapsed>0?fmtLong(d.showElapsed):'';
var sa=d.isScheduleActive&&typeof d.timeUntilStart==='number'&&d.timeUntilStart>0;$('sched').classList.toggle('hidden',!sa);
if(sa){$('sched-at').textContent='Start om '+(d.scheduledTime||'--:--');$('sched-timer').textContent=fmt(d.timeUntilStart);}
var n=d.nextScheduledCue,nv=n&&n.timeUntil>0&&n.timeUntil<=60;$('nextcue').classList.toggle('hidden',!nv);
if(nv){var secs=Math.ceil(n.timeUntil);var t=$('nc-timer');t.textContent=fmt(secs);t.className='big mono'+(secs<=10?' urgent blink':'');
$('nc-title').textContent=n.title;$('nc-at').textContent='gepland om '+(n.scheduledTime||'--:--');$('nc-bar').style.width=(n.timeUntil/60*100)+'%';}
var idx=d.currentCueIndex,cur=(idx!==null&&idx!==undefined)?d.cues[idx]:undefined;
$('now').classList.toggle('hidden',!cur);
if(cur){$('now-title').textContent=cur.title;var tm=$('now-timer');tm.textContent=fmt(d.remaining);
tm.className='big mono'+(d.isOvertime?' over':(d.remaining>0&&d.remaining<=10?' warn blink':''));
$('now-bar').className='bar'+(d.isOvertime?' over':'');$('now-progress').style.width=(d.isOvertime?100:Math.min(d.progress*100,100))+'%';
$('now-elapsed').textContent=fmt(d.elapsed);$('now-duration').textContent=fmt(cur.duration);}
var nx=cur?d.cues[idx+1]:undefined;$('standby').classList.toggle('hidden',!nx);if(nx)$('standby-title').textContent=nx.title;
atemBar(d);
if(!d.cues.length){$('cues').innerHTML='<div class="empty">📋<br>Geen cues geladen</div>';return;}
var h='';d.cues.forEach(function(c,i){
var st=c.state;if(st==='done'&&cur&&i>idx)st='upcoming';if(st!=='live'&&st!=='standby'&&st!=='done')st='upcoming';
var tc={'Instart':'instart','Countdown':'countdown','Playlist':'playlist'}[c.type]||'other';
h+='<div class="row '+st+'" onclick="openSheet('+i+')"><span class="num">'+(i+1)+'</span><span class="rdot"></span><div class="t"><div>'+esc(c.title)+
'</div><div class="sub mono">'+fmt(c.duration)+(c.notes?' · '+esc(c.notes):'')+'</div></div><span class="type '+tc+'">'+esc(c.type)+'</span>'+
(st==='live'?'':'<span class="hint">▶</span>')+'</div>';});
$('cues').innerHTML=h;}
function poll(){return fetch('/api/status').then(function(r){return r.json();}).then(function(d){setConn(true);update(d);}).catch(function(){setConn(false);});}
poll();setInterval(poll,500);
</script></body></html>)PAGE";

// Polls every 2 s and has no control routes and no PIN. The running card shows only while the show
// runs and a cue index is set. The next card takes the first cue whose state is standby. Cues that
// are neither live nor standby are drawn as done before the current index and as upcoming after
// it, or all as upcoming when there is no index. Titles are set through textContent on each row,
// so they need no escaping here.
const char *const viewPage = R"PAGE(<!DOCTYPE html>
<html lang="nl"><head>%HEAD%<title>Lumastage — Live</title>
<style>.badge{font-size:11px;font-weight:700;padding:3px 7px;border-radius:8px;background:#2c2c2e}</style></head><body>
<div class="hdr"><a class="back" href="/">‹ Terug</a><div class="name" id="show-name">Lumastage</div>
<div class="conn"><span id="conn-dot" class="dot"></span><span id="conn-text">Verbonden</span></div>
<div class="mono" id="show-timer"></div><span class="badge">👁 MEEKIJKEN</span></div>

%LIVECARDS%
<script>%SHARED%
function update(d){
$('show-name').textContent=d.showName||'Lumastage';
$('show-timer').textContent=d.showElapsed>0?fmtLong(d.showElapsed):'';
var idx=d.currentCueIndex,has=idx!==null&&idx!==undefined,cur=has?d.cues[idx]:undefined,live=d.isRunning&&has;
$('now').classList.toggle('hidden',!live);
if(live){$('now-title').textContent=cur?cur.title:'–';var tm=$('now-timer');tm.textContent=fmt(d.remaining);
tm.className='big mono'+(d.isOvertime?' over':'');$('now-bar').className='bar'+(d.isOvertime?' over':'');
$('now-progress').style.width=Math.min(d.progress*100,100)+'%';
$('now-elapsed').textContent=fmt(d.elapsed);$('now-duration').textContent=fmt(cur?cur.duration:0);}
var sb=d.cues.find(function(c){return c.state==='standby';});$('standby').classList.toggle('hidden',!sb);if(sb)$('standby-title').textContent=sb.title;
atemBar(d);
var list=$('cues');list.textContent='';
if(!d.cues.length){list.innerHTML='<div class="empty">📋<br>Geen cues geladen</div>';return;}
d.cues.forEach(function(c,i){
var st=c.state;if(st!=='live'&&st!=='standby')st=(!has||i>idx)?'upcoming':'done';
var row=document.createElement('div');row.className='row '+st;
row.innerHTML='<span class="num">'+(i+1)+'</span><span class="rdot"></span><div class="t"></div><span class="sub mono">'+fmt(c.duration)+'</span>';
row.querySelector('.t').textContent=c.title;list.appendChild(row);});}
function poll(){fetch('/api/status').then(function(r){return r.json();}).then(function(d){setConn(true);update(d);}).catch(function(){setConn(false);});}
poll();setInterval(poll,2000);
</script></body></html>)PAGE";

// A plain reference page with its own head and no shared markers; only help() fills its %MAX%,
// %IP%, %PORT% and %CUES% markers.
const char *const helpPage = R"PAGE(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>Lumastage API</title>
<style>
body{background:#0a0a0a;color:#fff;font-family:-apple-system,BlinkMacSystemFont,"Segoe UI",system-ui,sans-serif;max-width:900px;margin:0 auto;padding:24px;line-height:1.5}
h1{margin-bottom:8px}h2{margin:26px 0 10px;color:#ff3b30}
table{width:100%;border-collapse:collapse}th,td{text-align:left;padding:8px;border-bottom:1px solid #2c2c2e}
th{color:#8e8e93;font-size:12px}code{background:#1c1c1e;padding:2px 6px;border-radius:4px;color:#34c759}
pre{background:#1c1c1e;padding:14px;border-radius:10px;overflow-x:auto;font-size:13px}
.box{background:#1c1c1e;border-left:4px solid #0a84ff;padding:14px;border-radius:8px;margin-top:26px}
</style></head><body>
<h1>Lumastage — HTTP API</h1>
<p>Gebruik deze endpoints om cues en media items aan te sturen vanuit Bitfocus Companion, Stream Deck, of andere HTTP clients.</p>
<h2>Cue Control</h2>
<table><tr><th>METHOD</th><th>ENDPOINT</th><th>BESCHRIJVING</th></tr>
<tr><td>GET</td><td><code>/api/go</code></td><td>Trigger volgende cue (GO)</td></tr>
<tr><td>GET</td><td><code>/api/stop</code></td><td>Stop huidige cue</td></tr>
<tr><td>GET</td><td><code>/api/reset</code></td><td>Reset playback</td></tr>
<tr><td>GET</td><td><code>/api/cue/{index}</code></td><td>Start specifieke cue (index 0-%MAX%)</td></tr>
<tr><td>GET</td><td><code>/api/status</code></td><td>Haal huidige status op (JSON)</td></tr>
</table>
<h2>Media Item Control</h2>
<table><tr><th>METHOD</th><th>ENDPOINT</th><th>BESCHRIJVING</th></tr>
<tr><td>GET</td><td><code>/api/cue/{cue}/play/{item}</code></td><td>Play media item</td></tr>
<tr><td>GET</td><td><code>/api/cue/{cue}/stop/{item}</code></td><td>Stop media item</td></tr>
</table>
<h2>Huidige Cues</h2>
<pre>%CUES%</pre>
<div class="box"><h3>Bitfocus Companion Setup</h3><p>
1. Voeg een <code>Generic HTTP</code> module toe in Companion<br>
2. Stel het base URL in op <code>http://%IP%:%PORT%</code><br>
3. Maak buttons aan met HTTP GET actions naar bovenstaande endpoints<br><br>
Stuur de remote PIN mee met elke aanvraag: als header <code>X-Remote-PIN</code> of als <code>?pin=</code> achter het endpoint<br><br>
Voorbeeld: een GO button → GET <code>/api/go</code><br>
Voorbeeld: Lower Third aan → GET <code>/api/cue/1/play/0</code></p></div>
</body></html>)PAGE";

// None of the three inserted pieces contains one of the markers, so no replacement here creates
// work for another. A page without a marker keeps its text for that piece; the landing page, for
// example, has no %SHARED% or %LIVECARDS%. replace() changes every occurrence, so a marker may
// appear more than once in a page.
QString withShared(const char *page)
{
    // The templates hold symbols and emoji, so they are read as UTF-8 before anything is replaced.
    QString text = QString::fromUtf8(page);
    text.replace(QStringLiteral("%HEAD%"), QString::fromUtf8(sharedHead));
    text.replace(QStringLiteral("%SHARED%"), QString::fromUtf8(sharedScript));
    text.replace(QStringLiteral("%LIVECARDS%"), QString::fromUtf8(sharedLiveCards));
    return text;
}

} // namespace

namespace WebDashboardPages {

QString scriptStringContent(const QString &text)
{
    QString out;
    // This leaves room for only a few escapes. Each escaped character takes six characters instead
    // of one, so the string still grows past this size when more are needed.
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '\'' || u == '"' || u == '<' || u == '>' || u == '&' || u < 0x20 ||
            u == 0x2028 || u == 0x2029)
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// Fills the footer address and the fallback show name. The port is a plain number. The address
// goes through htmlEscape because it lands in HTML text, while the show name is escaped for the
// script strings it lands in.
QString landing(const QString &showName, const QString &localIP, quint16 port)
{
    // The shared pieces go in first, so the per-request values below are never searched for shared
    // markers.
    QString page = withShared(landingPage);
    page.replace(QStringLiteral("%IP%"), htmlEscape(localIP));
    page.replace(QStringLiteral("%PORT%"), QString::number(port));
    // Last, so that nothing in the name is taken for a marker.
    page.replace(QStringLiteral("%SHOW%"), scriptStringContent(showName));
    return page;
}

// Has no per-request values: every build gives the same text, and all it shows comes from its own
// status polls.
QString remote()
{
    return withShared(remotePage);
}

// Has no per-request values, like remote(); the live data arrives through the page's own polls.
QString view()
{
    return withShared(viewPage);
}

// Fills the route table with the highest cue index, the setup box with this host's address and
// port, and the listing with every cue and the select, play and stop routes of each of its media
// items. With no cues given (nullopt) or an empty list, the listing is "[", a blank line and "]",
// and the range reads "0--1".
QString help(const std::optional<QList<Cue>> &cues, const QString &localIP, quint16 port)
{
    // Titles and names come from show files and servers: escaped, so none can add markup to the page.
    QStringList entries;
    if (cues) {
        // The listed index and every route use the cue's position in the list.
        for (qsizetype c = 0; c < cues->size(); ++c) {
            const Cue &cue = cues->at(c);
            QStringList items;
            // A cue without media items gets an empty array spread over two lines.
            for (qsizetype i = 0; i < cue.mediaItems.size(); ++i) {
                const MediaItem &item = cue.mediaItems.at(i);
                // For example, cue 1 with item 0 gives the base /api/cue/1 and the routes
                // /api/cue/1/play/0 and /api/cue/1/stop/0, the same shape as the page's own
                // example.
                const QString base = QStringLiteral("/api/cue/") + QString::number(c);
                // The multi-argument arg() fills %1 to %4 in one pass, so a name that itself holds
                // %1 or %4 is not filled in again. %1 stands three times (the index and both route
                // ends), and each one gets the item index. Names are HTML-escaped because the
                // listing ends up inside the pre block.
                items.append(
                    QStringLiteral("        {\"index\": %1, \"name\": \"%2\", \"media\": \"%3\", "
                                   "\"play\": \"%4/play/%1\", \"stop\": \"%4/stop/%1\"}")
                        .arg(QString::number(i), htmlEscape(item.name), htmlEscape(item.mediaName), base));
            }
            // Filled in the same single pass: the cue's index, its escaped title and its items
            // joined by comma and newline, so the last item carries no trailing comma.
            entries.append(
                QStringLiteral("      {\"index\": %1, \"title\": \"%2\", \"select\": \"/api/cue/%1\", "
                               "\"mediaItems\": [\n%3\n      ]}")
                    .arg(QString::number(c), htmlEscape(cue.title), items.join(QStringLiteral(",\n"))));
        }
    }
    // Cues are joined the way items are, and the indentation in the templates lays the listing out
    // as readable JSON inside the pre block.
    const QString listing =
        QStringLiteral("[\n") + entries.join(QStringLiteral(",\n")) + QStringLiteral("\n]");
    // Gives the highest valid index for the route table: 5 cues give 4, so the table reads "index
    // 0-4".
    const qsizetype highest = cues ? cues->size() - 1 : -1;
    // Read straight from UTF-8 without withShared, since this page has its own head and uses none
    // of the shared markers.
    QString page = QString::fromUtf8(helpPage);
    page.replace(QStringLiteral("%MAX%"), QString::number(highest));
    page.replace(QStringLiteral("%IP%"), htmlEscape(localIP));
    page.replace(QStringLiteral("%PORT%"), QString::number(port));
    // Last, so that nothing in the listing is taken for a marker.
    page.replace(QStringLiteral("%CUES%"), listing);
    return page;
}

} // namespace WebDashboardPages
