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
    // Movies go up in pieces of 12 MiB (16 MiB of Base64): neither this script nor the service ever
    // holds the decoded movie whole. The next piece is decoded while the current one is sent.
    const UPLOAD_PIECE_CHARS = 16 * 1024 * 1024;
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
        const headers = {};
        if (token !== null)
            headers["Authorization"] = "Bearer " + token;
        if (contentType)
            headers["Content-Type"] = contentType;
        const response = await fetch(serviceAddress(path),
                                     { method, headers, body, cache: "no-store", credentials: "omit" });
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

    // Each Base64 character's six bits, by character code; 255 for fill.
    const BASE64_BITS = (function () {
        const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const bits = new Uint8Array(256).fill(255);
        for (let i = 0; i < 64; ++i)
            bits[alphabet.charCodeAt(i)] = i;
        return bits;
    })();

    // The bytes of one piece of a Base64 text (checked as a whole before), by table.
    async function base64Piece(text, at) {
        const piece = text.slice(at, at + UPLOAD_PIECE_CHARS);
        const fill = piece.endsWith("==") ? 2 : piece.endsWith("=") ? 1 : 0;
        const bytes = new Uint8Array(piece.length / 4 * 3 - fill);
        const whole = (piece.length - (fill ? 4 : 0)) / 4;
        let j = 0;
        for (let g = 0, i = 0; g < whole; ++g, i += 4) {
            const group = (BASE64_BITS[piece.charCodeAt(i)] << 18) | (BASE64_BITS[piece.charCodeAt(i + 1)] << 12)
                        | (BASE64_BITS[piece.charCodeAt(i + 2)] << 6) | BASE64_BITS[piece.charCodeAt(i + 3)];
            bytes[j++] = group >> 16;
            bytes[j++] = (group >> 8) & 255;
            bytes[j++] = group & 255;
        }
        if (fill)
            bytes.set(base64ToBytes(piece.slice(piece.length - 4)), j);
        return bytes;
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
        const whole = bytes.length - bytes.length % 3;
        const out = new Uint8Array(Math.ceil(bytes.length / 3) * 4);
        const pairs = new Uint16Array(out.buffer, 0, whole / 3 * 2);
        for (let i = 0, j = 0; i < whole; i += 3) {
            const group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
            pairs[j++] = BASE64_PAIRS[group >> 12];
            pairs[j++] = BASE64_PAIRS[group & 4095];
        }
        const text = new TextDecoder().decode(out.subarray(0, whole / 3 * 4));
        return whole === bytes.length ? text : text + btoa(String.fromCharCode.apply(null, bytes.subarray(whole)));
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

    async function readWithProgress(response, report) {
        const total = Number(response.headers.get("Content-Length"));
        const reader = response.body.getReader();
        // Written in place when the length is known, so the bytes are never joined afterwards.
        let bytes = new Uint8Array(total > 0 ? total : 0);
        let received = 0;
        for (;;) {
            const { done, value } = await reader.read();
            if (done)
                break;
            if (received + value.length > bytes.length) {
                const grown = new Uint8Array(Math.max(bytes.length * 2, received + value.length));
                grown.set(bytes.subarray(0, received));
                bytes = grown;
            }
            bytes.set(value, received);
            received += value.length;
            if (total > 0)
                report(Math.min(received, total) / total * 100);
        }
        report(100);
        return bytes.subarray(0, received);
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
        return base64Result(response, (r) => readWithProgress(r, report));
    }

    async function uploadMediaFile(movieBase64, uploadBase64) {
        const upload = jsonFromBase64(uploadBase64, "The upload record");
        if (!upload || typeof upload.id !== "string" || typeof upload.filename !== "string")
            throw new Error("The upload record needs an id and a filename");
        checkBase64(movieBase64, "The movie");

        const size = decodedSize(movieBase64);
        const started = await sendJson("uploadMediaFile", "POST", "/api/uploads",
                                       { filename: upload.filename, size });
        const path = "/api/uploads/" + segment((await started.json()).uploadId);
        const report = progressReporter("progressHandler", (progress) => ({ uploadId: upload.id, progress }));
        let sent = 0;
        let next = base64Piece(movieBase64, 0);
        for (let at = 0; at < movieBase64.length; at += UPLOAD_PIECE_CHARS) {
            const piece = await next;
            // The piece is on its way once fetch() has it; the next one is decoded meanwhile.
            const sending = request("uploadMediaFile", "PUT", path + "?offset=" + sent, piece,
                                    "application/octet-stream");
            next = at + UPLOAD_PIECE_CHARS < movieBase64.length
                ? base64Piece(movieBase64, at + UPLOAD_PIECE_CHARS) : null;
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
