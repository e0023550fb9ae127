#pragma once

#include "Http.h"

#include <QList>

class Service;

// The web application's pages, as far as the suite opens them:
//   GET /_private/embed-login/?application-id=<id>&disable-auto-login
//        the embedded login page: one click signs a fixture user in and posts the session as JSON
//        text to window.webkit.messageHandlers.sessionObtained; two test controls post an object
//        body and text that is not JSON. 400 without an application id.
//   GET /                   the web application's start page
//   GET /about              the about page
//   GET /proof/video/{id}   a proof's page
QList<Route> pageRoutes(Service &service);
