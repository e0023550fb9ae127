// Runs at document creation in the main world, right after qwebchannel.js. It gives the page
// WebKit-style message handlers and runs the client's calls. The native side writes nothing into
// script text but call ids: bodies and arguments are fetched over the channel as values.
// Evaluated as a function expression; the native side calls it with the handler names.
(function (handlerNames) {
    "use strict";
    const AsyncFunction = Object.getPrototypeOf(async function () {}).constructor;

    let endpoint = null;
    const waiting = []; // work posted before the channel is up, in order
    function withEndpoint(work) {
        if (endpoint)
            work(endpoint);
        else
            waiting.push(work);
    }

    new QWebChannel(qt.webChannelTransport, function (channel) {
        endpoint = channel.objects.quorvellaBridge;
        waiting.splice(0).forEach(function (work) { work(endpoint); });
        endpoint.reportReady();
    });

    // A plain JSON copy, so a value is sent as it was when posted and never breaks the channel.
    function plain(value) {
        if (value === null || typeof value !== "object")
            return value === undefined ? null : value;
        try {
            return JSON.parse(JSON.stringify(value));
        } catch (error) {
            return String(value);
        }
    }

    function failureText(error) {
        try {
            if (error instanceof Error)
                return String(error);
            const json = JSON.stringify(error);
            return json === undefined ? String(error) : json;
        } catch (ignored) {
            return "unreadable exception";
        }
    }

    const handlers = {};
    handlerNames.forEach(function (name) {
        handlers[name] = Object.freeze({
            postMessage: function (body) {
                const copy = plain(body);
                withEndpoint(function (e) { e.postMessage(name, copy); });
            }
        });
    });
    Object.defineProperty(window, "webkit", {
        value: Object.freeze({ messageHandlers: Object.freeze(handlers) })
    });

    // Results of calls that asked for it, kept here while the native side pulls them in slices.
    const HOLD_FROM = 1 << 20;         // characters; shorter strings cross the channel as they are
    // Characters per slice: each side allocates a few times a slice's size per slice; kept this
    // small, those blocks are reused, while larger ones are fresh pages every time, which cost more
    // than the copying itself (a 67 MB text: a fifth of a second in slices of 1 Mi, seconds in 4 Mi).
    const SLICE = 1024 * 1024;
    const held = new Map();            // call id -> { text, at }
    const running = new Map();         // call id -> AbortController, while started and not settled nor cancelled
    let startingSignal;                // the signal of the call whose body runs now, in its synchronous part

    // Runs the body of call `id` as an async function whose parameters are the argument names,
    // awaits it and reports how it settled: "string" with the string, "held" with the length of a
    // long string kept for slice() when `pull` is set, "other", or "error".
    function call(id, pull) {
        withEndpoint(function (e) {
            e.takeCall(id, function (job) {
                if (!job || typeof job.body !== "string")
                    return; // cancelled before it started
                const controller = new AbortController();
                running.set(id, controller);
                let settled;
                startingSignal = controller.signal;
                try {
                    settled = new AsyncFunction(...job.names, job.body)(...job.values);
                } catch (error) { // the body does not parse
                    settled = Promise.reject(error);
                } finally {
                    startingSignal = undefined;
                }
                settled.then(function (value) {
                    if (!running.delete(id)) { // cancelled: the value is let go here
                        if (typeof value === "string")
                            reclaim(value.length);
                        return;
                    }
                    if (typeof value === "string" && pull && value.length >= HOLD_FROM) {
                        held.set(id, { text: value, at: 0 });
                        e.settle(id, "held", value.length);
                    } else if (typeof value === "string")
                        e.settle(id, "string", value);
                    else
                        e.settle(id, "other", null);
                }, function (error) {
                    if (!running.delete(id))
                        return;
                    e.settle(id, "error", failureText(error));
                });
            });
        });
        return true;
    }

    // The next slice of a held result, as a list holding it, or "end" (and the result is let go). A
    // slice never ends between the two halves of a surrogate pair.
    function slice(id) {
        const entry = held.get(id);
        if (!entry)
            return null;
        if (entry.at >= entry.text.length) {
            held.delete(id);
            // The text and the slices made of it are garbage now; the next answer need not wait.
            reclaim(entry.text.length);
            return "end";
        }
        let end = Math.min(entry.at + SLICE, entry.text.length);
        const last = entry.text.charCodeAt(end - 1);
        if (end < entry.text.length && last >= 0xd800 && last <= 0xdbff)
            end -= 1;
        const piece = entry.text.slice(entry.at, end);
        entry.at = end;
        return [piece];
    }

    function release(id) {
        held.delete(id);
    }

    // The native side gave the call up: its value is dropped when it settles, a text held for it goes
    // now, and its signal (see `signal` below) is aborted.
    function cancel(id) {
        const controller = running.get(id);
        running.delete(id);
        if (controller)
            controller.abort();
        const entry = held.get(id);
        held.delete(id);
        if (entry)
            reclaim(entry.text.length);
    }

    // Evaluates an expression at once (a promise it returns is not awaited) and returns how it
    // ended, as [kind, value].
    function evaluate(expression) {
        try {
            const value = expression();
            return typeof value === "string" ? ["string", value] : ["other", plain(value)];
        } catch (error) {
            return ["error", failureText(error)];
        }
    }

    // Reads the Base64 text of a file the native side offered (OfferedFiles). The native side makes
    // the text while it is read, so the page never holds the file's bytes; it holds the text (one
    // byte a character), and while the text is first joined, also the pieces it arrived in. The
    // text comes in the parts the address names, all read at once; they are joined here, so the
    // text reaches the client script whole.
    function textOfOffered(address) {
        const parts = Number(/[?&]parts=(\d+)$/.exec(address)?.[1]);
        if (!(parts >= 1))
            return Promise.reject(new Error("The offered file could not be read"));
        const base = address.replace(/\?.*$/, "");
        const reads = [];
        for (let part = 0; part < parts; ++part)
            reads.push(partOfOffered(base + "?part=" + part));
        return Promise.all(reads).then(function (texts) {
            const text = texts.join("");
            texts.length = 0;
            // The parts are garbage now, as large as the text: collected before the client
            // script allocates its own memory, they do not add to its peak.
            reclaim(text.length);
            return text;
        });
    }

    function partOfOffered(address) {
        return new Promise(function (resolve, reject) {
            const unreadable = function () { reject(new Error("The offered file could not be read")); };
            const request = new XMLHttpRequest();
            request.open("GET", address);
            request.onerror = unreadable;
            request.onload = function () {
                if (request.status !== 200)
                    return unreadable();
                resolve(request.responseText);
            };
            request.send();
        });
    }

    // Asks the engine to collect now what a bulk transfer of about `size` characters left behind:
    // the text, the pieces it arrived in, the copies the transfer made. The engine does not count
    // most of that memory, so left alone it may keep it for several transfers. A buffer of that
    // size that is never touched takes no memory, but counts.
    function reclaim(size) {
        new ArrayBuffer(size);
    }

    Object.defineProperty(window, "__quorvellaBridge", {
        value: Object.freeze({ call: call, evaluate: evaluate, slice: slice, release: release, cancel: cancel,
                               // what the page keeps for the native side now: [held texts, running calls]
                               kept: function () { return [held.size, running.size]; },
                               // The AbortSignal of the call being started, for the client script to
                               // read before its first await (as a fetch's signal): aborted when the
                               // call is cancelled. Undefined elsewhere.
                               get signal() { return startingSignal; },
                               textOfOffered: textOfOffered, reclaim: reclaim })
    });
})
