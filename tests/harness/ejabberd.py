"""A private XMPP server (ejabberd) for an end-to-end scenario, with what
prosody.py gives: on 127.0.0.1, on a port the scenario holds for the whole run
(server_ports.py), in a folder of its own that keeps its configuration, its
database (spool), its Erlang cookie (a HOME of its own), the certificate and
the log (ejabberd.log). ejabberd runs as an Erlang node of its own, never as the
system's service; its port mapper (epmd) is one started here on a port of its
own, and ended with it. Users and rosters are made through the running node,
so those given before start() are made as soon as it listens."""

import os
import subprocess
import time

import scenario
import server_ports

DOMAIN = "localhost"
ERL_LIBS = "/usr/lib/x86_64-linux-gnu"


class Ejabberd:
    def __init__(self, root, port, wait):
        self.root = root
        self.port = port
        self.wait = wait
        self.config = os.path.join(root, "ejabberd.yml")
        self.certs = os.path.join(root, "certs")
        self.home = os.path.join(root, "ejabberd-home")
        self.spool = os.path.join(root, "ejabberd-spool")
        self.log = os.path.join(root, "ejabberd.log")
        self.node = f"quibtest{os.getpid()}@localhost"
        # Held for the whole run as the server's port is: a port only found free could be taken by another
        # run's port mapper before this one listens there (epmd binds with SO_REUSEADDR, so it still can).
        self.epmd_holder = server_ports.reserve_port()
        self.epmd_port = self.epmd_holder.getsockname()[1]
        self.process = None
        self.epmd = None
        self.users = {}
        self.rosters = {}
        self.made = False
        for folder in (self.certs, self.home, self.spool):
            os.makedirs(folder, exist_ok=True)

    def env(self):
        return dict(os.environ, HOME=self.home, ERL_EPMD_PORT=str(self.epmd_port), ERL_LIBS=ERL_LIBS,
                    EJABBERD_LOG_PATH=self.log)

    def configure(self, certificate_pem, modules):
        """The configuration: this folder, one listener for clients on 127.0.0.1 that insists on TLS, no
        server-to-server, and the modules (YAML lines, indented by two)."""
        with open(self.config, "w") as f:
            f.write(f"""hosts:
  - {DOMAIN}
loglevel: info
log_rotate_count: 0
certfiles:
  - {certificate_pem}
listen:
  -
    port: {self.port}
    ip: "127.0.0.1"
    module: ejabberd_c2s
    starttls_required: true
auth_method: internal
s2s_access: none
acl:
  local:
    user_regexp: ""
access_rules:
  local:
    allow: local
  c2s:
    allow: all
modules:
{modules}""")

    def register(self, users):
        """The users, a password for each name (made once the server listens)."""
        self.users.update(users)

    def write_roster(self, user, contacts):
        """The user's roster: each contact (an address, with the user's name for it) subscribed both ways."""
        self.rosters[user] = dict(contacts)

    def ctl(self, *command):
        """One ejabberdctl command, run in the node: whether it succeeded."""
        call = ",".join(f'"{part}"' for part in command)
        done = subprocess.run(["erl", "-sname", f"ctl{os.getpid()}@localhost", "-noinput", "-eval",
                               f"R = rpc:call('{self.node}', ejabberd_ctl, process, [[{call}]]), "
                               "halt(case R of 0 -> 0; _ -> 1 end)."],
                              env=self.env(), timeout=self.wait, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
        return done.returncode == 0

    async def made_in_node(self, *command):
        """The command run until the node has done it (a node that has only just started may not take it
        yet), within the wait."""
        await scenario.until(lambda: self.ctl(*command), f"ejabberd doing {command[0]} {command[1]}",
                             timeout=self.wait)

    def start_epmd(self):
        """The port mapper of this run, listening before any node asks for one: a node that finds none
        starts one of its own, which would outlive the run. Waited for here, before the node starts."""
        self.epmd = subprocess.Popen(["epmd", "-port", str(self.epmd_port), "-address", "127.0.0.1"],
                                     env=self.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        end = time.monotonic() + self.wait
        while not scenario.listening(self.epmd, self.epmd_port, "epmd"):
            scenario.check(time.monotonic() < end, "timed out waiting until epmd listens")
            time.sleep(0.05)

    def start(self):
        if self.epmd is None:
            self.start_epmd()
        self.process = subprocess.Popen(
            ["erl", "-sname", self.node, "-noinput", "+K", "true", "-mnesia", "dir", f'"{self.spool}"',
             "-ejabberd", "config", f'"{self.config}"', "-ejabberd", "log_path", f'"{self.log}"', "-s", "ejabberd"],
            env=self.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    async def listening(self):
        await scenario.until(lambda: scenario.listening(self.process, self.port, "ejabberd"), "ejabberd listens",
                             timeout=self.wait)
        if not self.made:
            for user, password in self.users.items():
                await self.made_in_node("register", user, DOMAIN, password)
            for user, contacts in self.rosters.items():
                for contact, name in contacts.items():
                    local, host = contact.split("@")
                    await self.made_in_node("add_rosteritem", user, DOMAIN, local, host, name, "", "both")
            self.made = True

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            try:
                subprocess.run(["erl", "-sname", f"stop{os.getpid()}@localhost", "-noinput", "-eval",
                                f"rpc:call('{self.node}', init, stop, []), halt()."], env=self.env(),
                               timeout=self.wait, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                self.process.wait(timeout=self.wait)
            except subprocess.SubprocessError:
                pass
        scenario.stop_process(self.process, self.wait)
        self.process = None

    def end(self):
        """Stops the server and its port mapper for good; asked on its port, so that no port mapper is left
        there whoever started it."""
        self.stop()
        if self.epmd is not None:
            subprocess.run(["epmd", "-port", str(self.epmd_port), "-kill"], env=self.env(), timeout=self.wait,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        scenario.stop_process(self.epmd, self.wait)
        self.epmd = None
        self.epmd_holder.close()
