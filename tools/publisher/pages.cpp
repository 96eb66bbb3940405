/*
 * Builds the HTML of the publisher's pages as strings, with the login, checkout and community
 * pages sharing one inlined stylesheet. The login page talks to the launcher only through
 * window.external. When it loads, it asks for the client configuration. It shows the two answers,
 * which come back through game_sdk's return functions. It then reports one login as JSON holding
 * uuid, login_token and name. Its only part that changes per call is the demo delay, put in place
 * of a marker. The payment page has no visible content and only drives the launcher's bridge.
 */
#include "tools/publisher/pages.h"

namespace publisher {
namespace {

// The one stylesheet concatenated into LoginPage, CheckoutPage and CommunityPage, so a change here
// shows on all three pages.
constexpr const char* kStyle = R"CSS(
  * { box-sizing: border-box; }
  html, body { margin: 0; height: 100%; }
  body {
    font-family: "WenQuanYi Micro Hei", "Noto Sans", sans-serif;
    color: #f3ead2;
    background: radial-gradient(ellipse at 30% 20%, #3b2f5c 0%, #1b1530 55%, #0c0a16 100%);
    display: flex; align-items: center; justify-content: center;
  }
  .card {
    width: 440px; padding: 36px 40px 30px;
    background: linear-gradient(180deg, rgba(40,30,66,.92), rgba(20,15,36,.94));
    border: 1px solid #b8934a; border-radius: 14px;
    box-shadow: 0 0 0 4px rgba(184,147,74,.15), 0 18px 48px rgba(0,0,0,.55);
  }
  h1 { margin: 0 0 4px; font-size: 30px; letter-spacing: 3px; color: #f5d58a; text-align: center; }
  .sub { margin: 0 0 26px; text-align: center; color: #b9abd6; font-size: 14px; }
  label { display: block; font-size: 13px; color: #cbbde6; margin-bottom: 6px; }
  input {
    width: 100%; padding: 11px 13px; font-size: 16px; color: #fff;
    background: #120e22; border: 1px solid #5d4b86; border-radius: 8px; outline: none;
  }
  input:focus { border-color: #f5d58a; }
  button {
    width: 100%; margin-top: 18px; padding: 12px; font-size: 17px; font-weight: bold; letter-spacing: 2px;
    color: #2a1a05; background: linear-gradient(180deg, #ffe3a1, #d9a441);
    border: none; border-radius: 8px; cursor: pointer;
  }
  .panel { margin-top: 22px; font-size: 12px; color: #9d90bb; word-break: break-all; }
  .panel b { color: #d9c9f5; font-weight: normal; }
)CSS";

}  // namespace

// The script reads screen and uid from the query after the "?" inside the URL's hash, not from
// location.search. An empty name becomes "guest". The uuid is 100000 plus the name's 32-bit
// multiply-and-xor hash modulo 900000, so it always lies in 100000..999999, and the same name
// always gets the same uuid. The token joins the hex hash of the name with the current time and
// the hex hash of uid, so it differs from one login to the next.
std::string LoginPage(int demoLoginSeconds) {
  std::string page = std::string(R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>Ormavel Login</title><style>)HTML") +
                     kStyle + R"HTML(</style></head>
<body>
<div class="card">
  <h1>ORMAVEL</h1>
  <p class="sub">Enter the realm</p>
  <label for="name">Adventurer name</label>
  <input id="name" autocomplete="off" placeholder="Your name">
  <button id="login">Log in</button>
  <div class="panel">
    <div id="demo" hidden>demo: logging in by itself soon</div>
    <div>client: <b id="client">waiting…</b></div>
    <div>device: <b id="device">waiting…</b></div>
    <div>screen: <b id="screen"></b></div>
  </div>
</div>
<script>
  // The launcher answers init_client by calling these two functions.
  window.game_sdk = {
    client: null, device: null,
    init_client_return: function (text) { this.client = text; document.getElementById('client').textContent = text; },
    init_device_return: function (text) { this.device = text; document.getElementById('device').textContent = text; }
  };
  var query = new URLSearchParams((location.hash.split('?')[1]) || '');
  document.getElementById('screen').textContent = query.get('screen') || '';

  function hashOf(text) {
    var h = 2166136261;
    for (var i = 0; i < text.length; i++) { h ^= text.charCodeAt(i); h = Math.imul(h, 16777619) >>> 0; }
    return h;
  }
  var loggedIn = false;
  function login() {
    if (loggedIn) return;  // one login per page: a second report would start a second game
    loggedIn = true;
    var name = document.getElementById('name').value.trim() || 'guest';
    var uuid = 100000 + hashOf(name) % 900000;
    var token = hashOf(name + ':' + Date.now()).toString(16) + hashOf(query.get('uid') || '').toString(16);
    window.external.login_success(JSON.stringify({ uuid: uuid, login_token: token, name: name }));
  }
  document.getElementById('login').addEventListener('click', login);
  document.getElementById('name').addEventListener('keydown', function (e) { if (e.key === 'Enter') login(); });
  window.addEventListener('load', function () { window.external.init_client(); });
  // Demo mode: unless the player logs in first, fill in a name and log in after a pause.
  var demoLoginMs = @DEMO_LOGIN_MS@;
  if (demoLoginMs > 0) {
    document.getElementById('demo').hidden = false;
    setTimeout(function () {
      var field = document.getElementById('name');
      if (!field.value.trim()) field.value = 'demo-player';
      login();
    }, demoLoginMs);
  }
</script>
</body></html>
)HTML";
  // The marker must be in the page: find would otherwise give npos and replace would throw
  // std::out_of_range. Only the first occurrence is replaced, and the script holds just one.
  const std::string marker = "@DEMO_LOGIN_MS@";
  // Seconds become milliseconds for setTimeout; 5 gives 5000, while 0 or a negative value gives 0,
  // which keeps the demo line hidden and sets no timer.
  page.replace(page.find(marker), marker.size(), std::to_string(demoLoginSeconds > 0 ? demoLoginSeconds * 1000 : 0));
  return page;
}

// The page takes its parameters from location.search. For example, ?action=close&stay=2000 closes
// the window after two seconds. A stay that is missing or not a number gives 0. Any other query is
// passed unchanged to /checkout/ on the same origin. The empty game_sdk functions give a call to
// them from outside something to land on.
std::string PaymentPage() {
  // Shown in a window of one pixel: the page works through the launcher's bridge only. With
  // "action=close" it closes its window (after "stay" milliseconds, if given); otherwise it opens
  // the checkout in the system browser.
  return R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>Payment</title></head>
<body>
<script>
  window.game_sdk = { init_client_return: function () {}, init_device_return: function () {} };
  window.addEventListener('load', function () {
    var params = new URLSearchParams(location.search);
    if (params.get('action') === 'close') {
      setTimeout(function () { window.external.close_window(); }, Number(params.get('stay')) || 0);
    } else {
      window.external.open_url(location.origin + '/checkout/' + location.search);
    }
  });
</script>
</body></html>
)HTML";
}

// A static card with the shared style; the query the payment page forwards here changes nothing in
// the page.
std::string CheckoutPage() {
  return std::string(R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>Ormavel Checkout</title><style>)HTML") +
         kStyle + R"HTML(</style></head>
<body><div class="card"><h1>CHECKOUT</h1><p class="sub">Thank you for supporting Ormavel.</p></div></body></html>
)HTML";
}

// Same layout as the checkout page, with only the title, heading and line changed.
std::string CommunityPage() {
  return std::string(R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>Ormavel Community</title><style>)HTML") +
         kStyle + R"HTML(</style></head>
<body><div class="card"><h1>COMMUNITY</h1><p class="sub">News and guides from the realm.</p></div></body></html>
)HTML";
}

}  // namespace publisher
