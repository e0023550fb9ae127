// Client script of the Quorvella stand-in service.
//
// Runs in the bridge's hidden page and reaches the service at window.quorvellaConfig.serviceUrl,
// which the bridge sets in a script of its own before this one runs. Every function below is a
// global that the bridge calls by name; each resolves to a string (JSON text, Base64 text or plain
// text) or rejects with an Error whose message never holds session data.
//
// Inputs, as the bridge passes them:
//   setSession(sessionBase64)            Base64 of the Session's UTF-8 JSON; synchronous
//   logout()
//   inbox(), outbox(), sent(), loadAllProofs()
//   loadProof(proofId), loadWorkflow(workflowId)
//   getThumbnail(fileId), getFileDetails(fileId), downloadFile(fileId)
//   uploadMediaFile(movieBase64, uploadBase64)
//       two texts: the movie's bytes in Base64 (standard alphabet, "=" fill, no line breaks) and
//       Base64 of the Upload record's UTF-8 JSON ({"id", "filename", "progress", "timestamp"}).
//       Progress goes to "progressHandler" as {"uploadId": <Upload.id>, "progress": 0-100}.
//   loadProofComments(proofId)
//   markCommentAs(commentId, state), unmarkCommentAs(commentId, state)
//   createReply(text, proofId, parentCommentId, pageNumber, isPrivate)
//   uploadAttachments(contentsBase64[], replyId, names[])
//   getUser(userId)
//
// Messages are posted as JSON text: "progressHandler" while uploading, "downloadProgressHandler"
// ({"fileId", "progress"}) while downloading. Nothing is logged.
(function () {
    "use strict";

    // Content types by which the service replaces a result when a test injects a fault: the text
    // itself is the result, or a JSON value that is not a string is.
    const VERBATIM_TEXT = "text/x-script-result";
    const SCRIPT_VALUE = "application/x-script-value+json";
    // Movies go up in pieces: neither this script nor the service ever holds the decoded movie
    // whole. The next piece is decoded while the current one is sent, into one of two buffers used
    // in turn: new memory for every piece costs more than the decoding. The first piece is small,
    // so the first progress report comes soon after the call; each later one is twice the last, up
    // to 3 MiB (4 MiB of Base64). Larger pieces sent no faster here, and took more memory.
    const FIRST_PIECE_CHARS = 1024 * 1024;
    const UPLOAD_PIECE_CHARS = 4 * 1024 * 1024;
    const FOLDERS = ["inbox", "outbox", "sent"];

    // The signed-in session's token. It leaves this closure only in Authorization headers.
    let token = null;

    function serviceAddress(path) {
        const config = window.quorvellaConfig;
        if (!config || typeof config.serviceUrl !== "string" || config.serviceUrl === "")
            throw new Error("The service address is not configured");
        return config.serviceUrl.replace(/\/+$/, "") + path;
    }

    // A URL drops the segments "." and ".." (also written "%2E"), so those two go as "$." and
    // "$..": the service reads a segment that starts with "$" as the text after it.
    function segment(value) {
        const text = encodeURIComponent(String(value));
        return text === "." || text === ".." ? "$" + text : text;
    }

    async function request(name, method, path, body, contentType) {
        // A call the client gives up on stops its request, and the reading of its body (the signal
        // is read before the first await).
        const bridge = window.__quorvellaBridge;
        const signal = bridge ? bridge.signal : undefined;
        const headers = {};
        if (token !== null)
            headers["Authorization"] = "Bearer " + token;
        if (contentType)
            headers["Content-Type"] = contentType;
        const response = await fetch(serviceAddress(path),
                                     { method, headers, body, cache: "no-store", credentials: "omit", signal });
        if (!response.ok) {
            const detail = (await response.text()).slice(0, 200);
            throw new Error(name + " failed: HTTP " + response.status + (detail ? " " + detail : ""));
        }
        return response;
    }

    function sendJson(name, method, path, value) {
        return request(name, method, path, JSON.stringify(value), "application/json");
    }

    function mediaType(response) {
        return (response.headers.get("Content-Type") || "").split(";")[0].trim();
    }

    // A result the service replaced, as { value }, or null for a normal answer.
    async function replacedResult(response) {
        const type = mediaType(response);
        if (type === VERBATIM_TEXT)
            return { value: await response.text() };
        if (type === SCRIPT_VALUE)
            return { value: JSON.parse(await response.text()) };
        return null;
    }

    async function textResult(response) {
        const replaced = await replacedResult(response);
        return replaced ? replaced.value : response.text();
    }

    async function base64Result(response, readBytes) {
        const replaced = await replacedResult(response);
        return replaced ? replaced.value : bytesToBase64(await readBytes(response));
    }

    // --- Base64 and messages ----------------------------------------------------------------------

    function checkBase64(text, what) {
        if (typeof text !== "string" || text.length % 4 !== 0 || /[^A-Za-z0-9+/=]/.test(text))
            throw new Error(what + " is not Base64 text");
    }

    function base64ToBytes(text) {
        const binary = atob(text);
        const bytes = new Uint8Array(binary.length);
        for (let i = 0; i < binary.length; ++i)
            bytes[i] = binary.charCodeAt(i);
        return bytes;
    }

    // Each Base64 character's six bits, by UTF-16 code unit; 255 for anything else, fill included.
    const BASE64_BITS = (function () {
        const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const bits = new Uint8Array(65536).fill(255);
        for (let i = 0; i < 64; ++i)
            bits[alphabet.charCodeAt(i)] = i;
        return bits;
    })();

    // The bytes of the piece of a Base64 text that starts at `at`, decoded by table into `buffer`
    // (room for a piece), checked as they are read: the whole text is never scanned beforehand, so
    // the first piece goes out as soon as the text is there. "=" fill only ends the text. Throws,
    // naming `what`, at the first group that is not Base64.
    function base64Piece(text, at, chars, buffer, what) {
        const end = Math.min(at + chars, text.length);
        const fill = end < text.length ? 0 : text.endsWith("==") ? 2 : text.endsWith("=") ? 1 : 0;
        const whole = fill ? end - 4 : end;
        let j = 0;
        for (let i = at; i < whole; i += 4) {
            const a = BASE64_BITS[text.charCodeAt(i)], b = BASE64_BITS[text.charCodeAt(i + 1)];
            const c = BASE64_BITS[text.charCodeAt(i + 2)], d = BASE64_BITS[text.charCodeAt(i + 3)];
            if ((a | b | c | d) > 63)
                throw new Error(what + " is not Base64 text");
            const group = (a << 18) | (b << 12) | (c << 6) | d;
            buffer[j++] = group >> 16;
            buffer[j++] = (group >> 8) & 255;
            buffer[j++] = group & 255;
        }
        if (fill) {
            const group = text.slice(end - 4);
            if (!/^[A-Za-z0-9+/]{2}(==|[A-Za-z0-9+/]=)$/.test(group))
                throw new Error(what + " is not Base64 text");
            const last = base64ToBytes(group);
            buffer.set(last, j);
            j += last.length;
        }
        return buffer.subarray(0, j);
    }

    // Two Base64 characters for every 12 bits, as one 16-bit unit (little-endian: first one first).
    const BASE64_PAIRS = (function () {
        const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const pairs = new Uint16Array(4096);
        for (let i = 0; i < 4096; ++i)
            pairs[i] = alphabet.charCodeAt(i >> 6) | (alphabet.charCodeAt(i & 63) << 8);
        return pairs;
    })();

    // The Base64 text of `bytes` ("=" fill, no line breaks), by table: several times faster than
    // btoa() or a data: address for large files.
    function bytesToBase64(bytes) {
        const text = base64Builder(bytes.length);
        text.append(bytes);
        return text.text();
    }

    function decodedSize(base64) {
        const fill = base64.endsWith("==") ? 2 : base64.endsWith("=") ? 1 : 0;
        return base64.length / 4 * 3 - fill;
    }

    function jsonFromBase64(text, what) {
        try {
            checkBase64(text, what);
            return JSON.parse(new TextDecoder("utf-8", { fatal: true }).decode(base64ToBytes(text)));
        } catch (error) {
            // The parser's message may quote the text, which can be session data.
            throw new Error(what + " is not Base64 of JSON text");
        }
    }

    function post(handler, record) {
        const handlers = window.webkit && window.webkit.messageHandlers;
        if (handlers && handlers[handler])
            handlers[handler].postMessage(JSON.stringify(record));
    }

    // Posts a record whenever the whole percentage grows, so 100 is posted exactly once.
    function progressReporter(handler, record) {
        let last = -1;
        return function (percent) {
            if (Math.floor(percent) <= last)
                return;
            last = Math.floor(percent);
            post(handler, record(percent));
        };
    }

    // Builds the Base64 text of bytes that arrive in chunks, encoding each chunk as it comes: the
    // bytes themselves are never gathered.
    function base64Builder(expected) {
        let out = new Uint8Array(Math.ceil(expected / 3) * 4);
        let length = 0;  // characters written, always whole groups of four
        let carry = [];  // the last chunk's bytes that did not make a whole group
        function room(more) {
            if (length + more <= out.length)
                return;
            const grown = new Uint8Array(Math.max(out.length * 2, length + more));
            grown.set(out.subarray(0, length));
            out = grown;
        }
        function append(chunk) {
            let from = 0;
            if (carry.length) {
                while (carry.length < 3 && from < chunk.length)
                    carry.push(chunk[from++]);
                if (carry.length < 3)
                    return;
                room(4);
                const group = (carry[0] << 16) | (carry[1] << 8) | carry[2];
                const pairs = new Uint16Array(out.buffer, length, 2);
                pairs[0] = BASE64_PAIRS[group >> 12];
                pairs[1] = BASE64_PAIRS[group & 4095];
                length += 4;
                carry = [];
            }
            const whole = from + Math.floor((chunk.length - from) / 3) * 3;
            room((whole - from) / 3 * 4);
            const pairs = new Uint16Array(out.buffer, length, (whole - from) / 3 * 2);
            for (let i = from, j = 0; i < whole; i += 3) {
                const group = (chunk[i] << 16) | (chunk[i + 1] << 8) | chunk[i + 2];
                pairs[j++] = BASE64_PAIRS[group >> 12];
                pairs[j++] = BASE64_PAIRS[group & 4095];
            }
            length += (whole - from) / 3 * 4;
            for (let i = whole; i < chunk.length; ++i)
                carry.push(chunk[i]);
        }
        function text() {
            const body = new TextDecoder().decode(out.subarray(0, length));
            return carry.length ? body + btoa(String.fromCharCode.apply(null, carry)) : body;
        }
        return { append, text };
    }

    async function base64WithProgress(response, report) {
        const total = Number(response.headers.get("Content-Length"));
        const reader = response.body.getReader();
        const text = base64Builder(total > 0 ? total : 0);
        let received = 0;
        for (;;) {
            const { done, value } = await reader.read();
            if (done)
                break;
            text.append(value);
            received += value.length;
            if (total > 0)
                report(Math.min(received, total) / total * 100);
        }
        report(100);
        return text.text();
    }

    // --- session ------------------------------------------------------------------------------------

    function setSession(sessionBase64) {
        const session = jsonFromBase64(sessionBase64, "The session");
        if (!session || typeof session.token !== "string" || session.token === "")
            throw new Error("The session has no token");
        token = session.token;
        return true;
    }

    function logout() {
        token = null;
    }

    // --- proofs and workflows -------------------------------------------------------------------------

    async function folder(name) {
        return textResult(await request(name, "GET", "/api/folders/" + name));
    }

    async function loadAllProofs() {
        return textResult(await request("loadAllProofs", "GET", "/api/folders"));
    }

    async function loadProof(proofId) {
        return textResult(await request("loadProof", "GET", "/api/proofs/" + segment(proofId)));
    }

    async function loadWorkflow(workflowId) {
        return textResult(await request("loadWorkflow", "GET", "/api/workflows/" + segment(workflowId)));
    }

    // --- files --------------------------------------------------------------------------------------

    async function getThumbnail(fileId) {
        const response = await request("getThumbnail", "GET", "/api/files/" + segment(fileId) + "/thumbnail");
        return base64Result(response, async (r) => new Uint8Array(await r.arrayBuffer()));
    }

    async function getFileDetails(fileId) {
        return textResult(await request("getFileDetails", "GET", "/api/files/" + segment(fileId)));
    }

    async function downloadFile(fileId) {
        const report = progressReporter("downloadProgressHandler",
                                        (progress) => ({ fileId: String(fileId), progress }));
        const response = await request("downloadFile", "GET", "/api/files/" + segment(fileId) + "/content");
        const replaced = await replacedResult(response);
        return replaced ? replaced.value : base64WithProgress(response, report);
    }

    async function uploadMediaFile(movieBase64, uploadBase64) {
        const upload = jsonFromBase64(uploadBase64, "The upload record");
        if (!upload || typeof upload.id !== "string" || typeof upload.filename !== "string")
            throw new Error("The upload record needs an id and a filename");
        if (typeof movieBase64 !== "string" || movieBase64.length % 4 !== 0)
            throw new Error("The movie is not Base64 text");

        const size = decodedSize(movieBase64);
        // The first piece is decoded before the service hears of the upload: a text that is not
        // Base64 from its start starts nothing there.
        const buffers = [new Uint8Array(UPLOAD_PIECE_CHARS / 4 * 3), new Uint8Array(UPLOAD_PIECE_CHARS / 4 * 3)];
        let chars = Math.min(FIRST_PIECE_CHARS, UPLOAD_PIECE_CHARS);
        let next = base64Piece(movieBase64, 0, chars, buffers[0], "The movie");
        const started = await sendJson("uploadMediaFile", "POST", "/api/uploads",
                                       { filename: upload.filename, size });
        const path = "/api/uploads/" + segment((await started.json()).uploadId);
        const report = progressReporter("progressHandler", (progress) => ({ uploadId: upload.id, progress }));
        let sent = 0;
        for (let at = 0, turn = 0; at < movieBase64.length; turn ^= 1) {
            const piece = next;
            // As a Blob the piece leaves the page with the request: an array body stays in the page
            // until the engine collects the request's objects, which can be a whole movie later.
            const sending = request("uploadMediaFile", "PUT", path + "?offset=" + sent, new Blob([piece]),
                                    "application/octet-stream");
            at += chars;
            chars = Math.min(chars * 2, UPLOAD_PIECE_CHARS);
            next = at < movieBase64.length ? base64Piece(movieBase64, at, chars, buffers[turn ^ 1], "The movie") : null;
            await sending;
            sent += piece.length;
            report(sent / size * 100);
        }
        return textResult(await request("uploadMediaFile", "POST", path + "/complete"));
    }

    // --- comments, replies and users ---------------------------------------------------------------------

    async function loadProofComments(proofId) {
        return textResult(await request("loadProofComments", "GET", "/api/proofs/" + segment(proofId) + "/comments"));
    }

    async function changeState(name, action, commentId, state) {
        return textResult(await sendJson(name, "POST", "/api/comments/" + segment(commentId) + "/" + action,
                                         { state }));
    }

    function markCommentAs(commentId, state) {
        return changeState("markCommentAs", "mark", commentId, state);
    }

    function unmarkCommentAs(commentId, state) {
        return changeState("unmarkCommentAs", "unmark", commentId, state);
    }

    async function createReply(text, proofId, parentCommentId, pageNumber, isPrivate) {
        return textResult(await sendJson("createReply", "POST", "/api/proofs/" + segment(proofId) + "/comments",
                                         { text, parentCommentId, pageNumber, isPrivate }));
    }

    async function uploadAttachments(contents, replyId, names) {
        if (!Array.isArray(contents) || !Array.isArray(names) || contents.length !== names.length)
            throw new Error("uploadAttachments needs as many names as contents");
        const files = contents.map((content, i) => ({ name: names[i], content }));
        return textResult(await sendJson("uploadAttachments", "POST",
                                         "/api/comments/" + segment(replyId) + "/attachments", { files }));
    }

    async function getUser(userId) {
        return textResult(await request("getUser", "GET", "/api/users/" + segment(userId)));
    }

    Object.assign(window, {
        setSession, logout,
        inbox: () => folder(FOLDERS[0]), outbox: () => folder(FOLDERS[1]), sent: () => folder(FOLDERS[2]),
        loadAllProofs, loadProof, loadWorkflow,
        getThumbnail, getFileDetails, downloadFile, uploadMediaFile,
        loadProofComments, markCommentAs, unmarkCommentAs, createReply, uploadAttachments, getUser,
    });
})();
