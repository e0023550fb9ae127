# Deployment settings compiled into the programs. The defaults point at the stand-in service on
# loopback; each can be overridden at run time by the environment variable of the same name.
set(QUORVELLA_SUITE_ID "com.quorvella.fcp" CACHE STRING "Suite identifier (reverse DNS)")
set(QUORVELLA_TEAM_PREFIX "QVTEAM0001" CACHE STRING "Developer team prefix of the keychain access group")
