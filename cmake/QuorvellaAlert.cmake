# The suite's alert function (src/Halvane/Extensions/NSAlert.cpp) and the image its critical alerts
# show. Halvane carries both; a program that links no suite library but QuorvellaPlatform builds its
# own copy with quorvella_add_alert_function(<target>).
include_guard(GLOBAL)

function(quorvella_add_alert_function target)
    set(halvane "${PROJECT_SOURCE_DIR}/src/Halvane")
    target_sources(${target} PRIVATE
        ${halvane}/Extensions/NSAlert.cpp ${halvane}/Extensions/NSAlert.h)
    qt_add_resources(${target} "${target}_alertLogo"
        PREFIX "/"
        BASE ${halvane}/Resources
        FILES ${halvane}/Resources/alertLogo.png)
endfunction()
