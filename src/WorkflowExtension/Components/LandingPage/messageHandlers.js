// window.webkit.messageHandlers.<name>.postMessage(body) for the sign-in page, over the web channel.
// Messages posted before the channel is up wait for it.
(function () {
    "use strict";
    const pending = [];
    let bridge = null;
    function send(name, body) {
        if (bridge)
            bridge.postMessage(name, body);
        else
            pending.push([name, body]);
    }
    window.webkit = {
        messageHandlers: new Proxy({}, {
            get: (_target, name) => ({ postMessage: (body) => send(String(name), body) })
        })
    };
    function connect() {
        new QWebChannel(qt.webChannelTransport, (channel) => {
            bridge = channel.objects.authBridge;
            pending.splice(0).forEach(([name, body]) => bridge.postMessage(name, body));
        });
    }
    if (typeof QWebChannel !== "undefined" && typeof qt !== "undefined")
        connect();
    else
        document.addEventListener("DOMContentLoaded", connect);
})();
