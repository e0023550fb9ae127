# Deployment settings compiled into the programs. The defaults point at the stand-in service on
# loopback; each can be overridden at run time by the environment variable of the same name.
# Nothing secret belongs here.
set(QUORVELLA_SUITE_ID "com.quorvella.fcp" CACHE STRING "Suite identifier (reverse DNS)")
set(QUORVELLA_TEAM_PREFIX "QVTEAM0001" CACHE STRING "Developer team prefix of the keychain access group")
set(QUORVELLA_SERVICE_URL "http://127.0.0.1:8765" CACHE STRING "Address the client script reaches the service at")
set(QUORVELLA_WEB_APP_URL "http://127.0.0.1:8765" CACHE STRING "Web application address")
set(QUORVELLA_ABOUT_URL "http://127.0.0.1:8765/about" CACHE STRING "About page address")
set(QUORVELLA_UPDATE_URL "http://127.0.0.1:8765" CACHE STRING "Host serving the version file and update package")
set(QUORVELLA_LOGIN_APP_ID "5f0c8e2a9b4d4c7e8a1f3b6d2e9c0a47:QVFC" CACHE STRING
    "Embedded-login application id: 32 hexadecimal digits, a colon and 4 capital letters")
set(QUORVELLA_ERROR_REPORT_URL "http://127.0.0.1:8765/error-reports" CACHE STRING "Error-report endpoint")
