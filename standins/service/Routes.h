#pragma once

#include "Http.h"

#include <QList>

class Service;

// The stand-in's HTTP interface. An {id} segment that starts with "$" stands for the text after it
// (how the ids "." and ".." travel); a "$" in an id is sent as "%24". Bodies above 256 MiB are
// refused.
//
// Client-script API (Authorization: Bearer <session token>; faults are keyed by the function named):
//   GET  /api/folders                      loadAllProofs: [[inbox], [outbox], [sent]]
//   GET  /api/folders/{inbox|outbox|sent}  inbox, outbox, sent: [Proof]
//   GET  /api/proofs/{id}                  loadProof: Proof
//   GET  /api/proofs/{id}/comments         loadProofComments: [CommentEnvelope]
//   POST /api/proofs/{id}/comments         createReply: {"text", "parentCommentId", "pageNumber", "isPrivate"}
//                                          -> CommentEnvelope of the new reply
//   GET  /api/workflows/{id}               loadWorkflow: Workflow
//   GET  /api/users/{id}                   getUser: SpecialUser
//   GET  /api/files/{id}                   getFileDetails: FileDetails
//   GET  /api/files/{id}/thumbnail         getThumbnail: PNG bytes (a fixture file may have none: 404,
//                                          or answer late)
//   GET  /api/files/{id}/content           downloadFile: the file's bytes (a fixture file may come slowly)
//   POST /api/comments/{id}/mark           markCommentAs: {"state"} -> the resulting state as text
//   POST /api/comments/{id}/unmark         unmarkCommentAs: {"state"} -> the resulting state as text
//   POST /api/comments/{id}/attachments    uploadAttachments: {"files": [{"name", "content" (Base64)}]}
//                                          -> [QVFile] added to the comment
//   POST /api/uploads                      {"filename", "size"} -> 201 {"uploadId"}
//   PUT  /api/uploads/{id}?offset=N        the next bytes of the upload -> 204
//   POST /api/uploads/{id}/complete        uploadMediaFile: the new file's id as text
//
// Open:
//   GET  /apple/fcp/fcp_version.txt        the newest version's text
//   GET  /apple/fcp/Quorvella_for_Final_Cut_Pro.dmg   the update package (404 when switched off)
//   POST /error-reports                    records the report
//
// Test controls (no token; only for requests addressed to the service itself: Host 127.0.0.1 or
// localhost with the service's port, and no Origin but the service's own):
//   GET  /_control/sessions                [Session] with tokens, one per user
//   POST /_control/faults                  see Faults.h
//   POST /_control/reset                   back to the fixtures; held requests are answered 503
//   GET  /_control/held                    {"held": n}: requests a "hang" fault holds now
//   POST /_control/release                 the held requests are answered as without the fault
//   POST /_control/many-comments           {"proofIds": [id], "count", "replies"?, "htmlChars"?}: those
//                                          proofs' comments are made up in bulk (ManyComments.h)
//   POST /_control/update                  {"versionText"?, "packageAvailable"?}
//   GET  /_control/error-reports           [{"contentType", "body"}] in arrival order
QList<Route> serviceRoutes(Service &service);
