-- Sessions and accounts on the shared remote database: the helpers every later file uses (server
-- settings and limits, the caller of a token, administrators, the audit, password hashes and the
-- counted password checks), the probe, the login and logout, the parameter row, the account
-- editor, the password change and the classification lists. Loaded after remote_tables.sql,
-- whose conventions it follows.

-- ---------------------------------------------------------------------------------------------
-- Helpers for the functions below. Not callable by pvn.

-- The hash kept of a session token or a ticket: SHA-256 of its UTF-8 bytes (the same bytes and
-- hash as pgcrypto's digest(text, 'sha256')), by the server's built-in function, which costs a
-- new backend nothing to load. Plain SQL, so the planner inlines it into the caller's query.
CREATE FUNCTION public.zv_token_hash(p_token text) RETURNS bytea
LANGUAGE sql STABLE PARALLEL SAFE AS $$
  SELECT pg_catalog.sha256(pg_catalog.convert_to(p_token, 'UTF8'))
$$;

-- The helpers that every call runs (the setting below, the rights further on) are PL/pgSQL, not
-- SQL: a SQL function with its own SET clause is never inlined, and one called from a PL/pgSQL
-- expression is parsed and planned again in every transaction, while a PL/pgSQL function keeps
-- its statements' plans for the whole session.

-- A server setting of zv_setting, else the default given.
CREATE FUNCTION public.zv_setting_value(p_name text, p_default integer) RETURNS integer
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  RETURN coalesce((SELECT 值 FROM public.zv_setting WHERE 名称 = p_name), p_default);
END
$$;

-- Refuses (54000) a call whose values take more bytes than 'call_max_bytes'.
CREATE FUNCTION public.zv_check_call_bytes(p_bytes bigint) RETURNS void
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  IF coalesce(p_bytes, 0) > public.zv_setting_value('call_max_bytes', 100663296) THEN
    RAISE EXCEPTION '一次发送的数据超过了服务器的上限（% 字节）。', public.zv_setting_value('call_max_bytes', 100663296)
      USING ERRCODE = '54000';
  END IF;
END
$$;

-- Refuses (22001) free-text values longer than 'text_max_chars' characters; p_name names the
-- column in the message.
CREATE FUNCTION public.zv_check_texts(p_name text, VARIADIC p_texts text[]) RETURNS void
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  most integer := public.zv_setting_value('text_max_chars', 1000000);
BEGIN
  -- A text of more than four bytes a character is too long without being read.
  IF EXISTS (SELECT 1 FROM unnest(p_texts) t WHERE octet_length(t) > 4::bigint * most OR length(t) > most) THEN
    RAISE EXCEPTION '[%]太长：服务器最多接受 % 个字符。', p_name, most USING ERRCODE = '22001';
  END IF;
END
$$;

-- Refuses (22001) any of the short values (ids, names, codes) longer than 400 bytes, before
-- anything else reads them; p_name names them in the message.
CREATE FUNCTION public.zv_check_short(p_name text, VARIADIC p_texts text[]) RETURNS void
LANGUAGE plpgsql IMMUTABLE SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  IF EXISTS (SELECT 1 FROM unnest(p_texts) t WHERE octet_length(t) > 400) THEN
    RAISE EXCEPTION '[%]太长。', p_name USING ERRCODE = '22001';
  END IF;
END
$$;

-- Refuses (22001) a text longer than its column takes; p_name names the column in the message.
CREATE FUNCTION public.zv_check_width(p_name text, p_value text, p_most integer) RETURNS void
LANGUAGE plpgsql IMMUTABLE SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  -- A text of more than four bytes a character is too long without being read.
  IF octet_length(p_value) > 4::bigint * p_most OR length(p_value) > p_most THEN
    RAISE EXCEPTION '[%]太长：最多 % 个字符。', p_name, p_most USING ERRCODE = '22001';
  END IF;
END
$$;

-- Refuses (22003) a number that is not finite (Infinity, -Infinity, NaN); p_name names it.
CREATE FUNCTION public.zv_check_finite(p_name text, p_value double precision) RETURNS void
LANGUAGE plpgsql IMMUTABLE SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  IF p_value IS NOT NULL AND (p_value = 'NaN'::double precision OR p_value IN ('Infinity', '-Infinity')) THEN
    RAISE EXCEPTION '[%]必须是有限的数。', p_name USING ERRCODE = '22003';
  END IF;
END
$$;

-- The caller's 用户表 row from a session token. Raises SQLSTATE 28000 when the token is unknown,
-- expired, replaced by a newer login, or its user is gone (or the text is longer than a token). Called only from the functions
-- below, which already run as the owner with the pinned search_path. A read on a hot path may
-- instead join public.zv_live_session on 令牌哈希 = public.zv_token_hash(p_token) in its own
-- query and raise the same error when it finds no row (see zv_user_read).
CREATE FUNCTION public.zv_session_user(p_token text) RETURNS public.用户表
LANGUAGE plpgsql STABLE AS $$
DECLARE
  u public.用户表;
BEGIN
  -- A token is 64 characters: a longer text is not hashed at all.
  IF octet_length(p_token) > 64 THEN
    RAISE EXCEPTION '登录已失效，请重新登录。' USING ERRCODE = '28000';
  END IF;
  SELECT t.* INTO u
  FROM public.zv_live_session s JOIN public.用户表 t ON t.用户号 = s.用户号
  WHERE s.令牌哈希 = public.zv_token_hash(p_token);
  IF NOT FOUND THEN
    RAISE EXCEPTION '登录已失效，请重新登录。' USING ERRCODE = '28000';
  END IF;
  RETURN u;
END
$$;

-- An administrator: held in zv_admin and at level 8 or more in the user's own row.
CREATE FUNCTION public.zv_is_admin(u public.用户表) RETURNS boolean
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  RETURN coalesce(u.信誉度, 0) >= 8 AND EXISTS (SELECT 1 FROM public.zv_admin a WHERE a.用户号 = u.用户号);
END
$$;

-- The top administrator: held in zv_admin as 顶级 and at level 9.
CREATE FUNCTION public.zv_is_top_admin(u public.用户表) RETURNS boolean
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  RETURN coalesce(u.信誉度, 0) = 9 AND EXISTS (SELECT 1 FROM public.zv_admin a WHERE a.用户号 = u.用户号 AND a.顶级);
END
$$;

-- One audit row when a value changes.
CREATE FUNCTION public.zv_audit_write(p_who citext, p_table text, p_key text, p_column text, p_old text, p_new text)
RETURNS void LANGUAGE sql VOLATILE SET search_path = pg_catalog, public, pg_temp AS $$
  INSERT INTO public.zv_audit (操作人, 表名, 键, 列名, 旧值, 新值)
  SELECT p_who, p_table, p_key, p_column, p_old, p_new WHERE p_old IS DISTINCT FROM p_new
$$;

-- A bcrypt hash at cost 10. Passwords over 72 bytes are refused, never cut.
CREATE FUNCTION public.zv_hash_password(p_password text) RETURNS text
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  IF p_password IS NULL OR p_password = '' OR octet_length(p_password) > 72 THEN
    RAISE EXCEPTION '密码为空或超过72字节。' USING ERRCODE = '22023';
  END IF;
  RETURN public.crypt(p_password, public.gen_salt('bf', 10));
END
$$;

-- The client address a password check is counted under: the peer of the server's socket, which
-- no argument or setting of the caller can change. A client behind a NAT or a pooler shares its
-- address with the others there. IPv6 clients count by their /64, as one host may hold a whole
-- one. NULL for the owner's private socket.
CREATE FUNCTION public.zv_client_address() RETURNS inet
LANGUAGE sql STABLE SET search_path = pg_catalog, public, pg_temp AS $$
  SELECT CASE WHEN family(a) = 6 THEN network(set_masklen(a, 64))::inet ELSE a END
  FROM (SELECT inet_client_addr() AS a) x
$$;

-- The key a check is counted under: the key itself up to the size of zv_login_attempt.用户号,
-- a longer one by the SHA-256 of the whole of it (letter case aside, as the keys compare), never
-- cut: two long keys that begin alike count apart.
CREATE FUNCTION public.zv_attempt_key(p_key text) RETURNS citext
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, public, pg_temp AS $$
  SELECT (CASE WHEN length(coalesce(p_key, '')) <= 100 THEN coalesce(p_key, '')
               ELSE 'sha256:' || encode(sha256(convert_to(lower(p_key), 'UTF8')), 'hex') END)::citext
$$;

-- The live device token of a key that p_token is: its 序号, or NULL when p_token is none, is
-- not a token's form, is unknown, expired or another key's (a forged or stale token counts as
-- none). Only a text of a token's form is hashed.
CREATE FUNCTION public.zv_device_find(p_key citext, p_token text) RETURNS bigint
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  IF p_token IS NULL OR octet_length(p_token) <> 64 OR p_token !~ '^[0-9a-f]{64}$' THEN
    RETURN NULL;
  END IF;
  RETURN (SELECT d.序号 FROM public.zv_device_token d
          WHERE d.令牌哈希 = public.zv_token_hash(p_token) AND d.用户号 = public.zv_attempt_key(p_key)
            AND d.过期 > clock_timestamp());
END
$$;

-- After a successful check of a key: the device token the check presented lives on
-- ('device_token_days' from now; renewed only when no other session holds its row) and NULL is
-- answered, as the program keeps the one it has; a check without a live token gets a new one,
-- answered here once (the server keeps its SHA-256). Past 'device_tokens_per_key' tokens of the
-- key, the ones used longest ago go; expired tokens of any key go a few at a time.
CREATE FUNCTION public.zv_device_after_success(p_key citext, p_device bigint) RETURNS text
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  days integer := least(greatest(public.zv_setting_value('device_token_days', 90), 1), 3650);
  most integer := greatest(public.zv_setting_value('device_tokens_per_key', 10), 1);
  token text;
BEGIN
  IF p_device IS NOT NULL AND EXISTS (SELECT 1 FROM public.zv_device_token d
                                      WHERE d.序号 = p_device AND d.用户号 = p_key AND d.过期 > clock_timestamp()) THEN
    UPDATE public.zv_device_token d SET 过期 = clock_timestamp() + make_interval(days => days)
    WHERE d.ctid IN (SELECT x.ctid FROM public.zv_device_token x WHERE x.序号 = p_device FOR UPDATE SKIP LOCKED);
    RETURN NULL;
  END IF;
  token := encode(public.gen_random_bytes(32), 'hex');
  INSERT INTO public.zv_device_token (用户号, 令牌哈希, 过期)
  VALUES (p_key, public.zv_token_hash(token), clock_timestamp() + make_interval(days => days));
  -- Chosen without a lock, then locked: a row skipped by OFFSET under FOR UPDATE would stay locked.
  WITH doomed AS MATERIALIZED (
    SELECT x.ctid FROM public.zv_device_token x
    WHERE x.序号 IN (SELECT y.序号 FROM public.zv_device_token y WHERE y.用户号 = p_key
                     ORDER BY y.过期 DESC OFFSET most LIMIT 20)
    FOR UPDATE SKIP LOCKED)
  DELETE FROM public.zv_device_token o USING doomed d WHERE o.ctid = d.ctid;
  WITH doomed AS MATERIALIZED (
    SELECT x.ctid FROM public.zv_device_token x WHERE x.过期 < clock_timestamp() LIMIT 20 FOR UPDATE SKIP LOCKED)
  DELETE FROM public.zv_device_token o USING doomed d WHERE o.ctid = d.ctid;
  RETURN token;
END
$$;

-- Seconds a check of the key must still wait; 0 when it may run now. p_except is a check left
-- out of the count (the one being claimed). A recorded check counts as a failure until its claim
-- records a success. A check that presented a live device token (p_device) is counted with the
-- other checks of that token alone, from any address: past 'lockout_free_failures' failures
-- since the token's last success, each check waits 'lockout_base_seconds', doubled for each
-- further failure up to 'lockout_max_seconds', from the token's last failure. Checks without
-- one are counted per address, the same way, from the failures without a token since the key's
-- last success without one there; past 'lockout_id_failures' such failures of the key from all
-- addresses since its last success anywhere, the same wait applies to every address that has
-- failed on it, again from its own last failure. So failures of clients without the token (or
-- with another) never delay a program that presents its own. A wait only delays, never
-- refuses: the right password after the wait always passes. Counting stops a little past the
-- bounds, so a flood of rows costs no more to count.
CREATE FUNCTION public.zv_login_wait(p_key citext, p_address inet, p_except bigint, p_device bigint DEFAULT NULL)
RETURNS integer
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  free integer := public.zv_setting_value('lockout_free_failures', 5);
  id_free integer := public.zv_setting_value('lockout_id_failures', 100);
  here integer;
  here_last timestamptz;
  everywhere integer := 0;
  level integer;
  wait double precision;
BEGIN
  -- The check's own bucket: its device token, or no token and its address.
  SELECT count(*), max(x.时间) INTO here, here_last FROM (
    SELECT a.时间 FROM public.zv_login_attempt a
    WHERE a.用户号 = p_key AND a.设备 IS NOT DISTINCT FROM p_device
      AND (p_device IS NOT NULL OR a.地址 IS NOT DISTINCT FROM p_address)
      AND NOT a.成功 AND a.序号 <> coalesce(p_except, 0)
      AND a.序号 > coalesce((SELECT max(b.序号) FROM public.zv_login_attempt b
                             WHERE b.用户号 = p_key AND b.设备 IS NOT DISTINCT FROM p_device
                               AND (p_device IS NOT NULL OR b.地址 IS NOT DISTINCT FROM p_address) AND b.成功), 0)
    ORDER BY a.序号 DESC LIMIT free + 32) x;
  IF here = 0 THEN
    RETURN 0;
  END IF;
  IF p_device IS NULL THEN
    SELECT count(*) INTO everywhere FROM (
      SELECT 1 FROM public.zv_login_attempt a
      WHERE a.用户号 = p_key AND a.设备 IS NULL AND NOT a.成功 AND a.序号 <> coalesce(p_except, 0)
        AND a.序号 > coalesce((SELECT max(b.序号) FROM public.zv_login_attempt b
                               WHERE b.用户号 = p_key AND b.设备 IS NULL AND b.成功), 0)
      LIMIT id_free + 32) x;
  END IF;
  level := greatest(here - free, CASE WHEN everywhere >= id_free THEN everywhere - id_free ELSE -1 END);
  IF level < 0 THEN
    RETURN 0;
  END IF;
  wait := least(public.zv_setting_value('lockout_base_seconds', 60)::double precision * 2 ^ least(level, 20),
                public.zv_setting_value('lockout_max_seconds', 300));
  RETURN greatest(0, ceil(extract(epoch FROM (here_last + make_interval(secs => wait) - clock_timestamp()))))::integer;
END
$$;

-- Starts a password check on a key (with the live device token it presented, if any): 0 when
-- it may be recorded now, else the seconds still to wait (nothing is recorded then, and nothing
-- hashed). Refused in a transaction that is not read committed (its snapshot would not see the
-- checks committed meanwhile) and in one that has already recorded a check. Rows a day old go,
-- a few at a time, skipping rows others hold.
CREATE FUNCTION public.zv_attempt_open(p_key citext, p_device bigint DEFAULT NULL) RETURNS integer
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  IF current_setting('transaction_isolation') <> 'read committed' THEN
    RAISE EXCEPTION '密码只能在读已提交的事务中检查。' USING ERRCODE = '25001';
  END IF;
  IF EXISTS (SELECT 1 FROM public.zv_login_attempt a WHERE a.事务号 = txid_current()) THEN
    RAISE EXCEPTION '一个事务中只能检查一次密码。' USING ERRCODE = '25001';
  END IF;
  -- The rows are chosen once, in a materialized step: an IN (… LIMIT) that the plan rescans
  -- would choose 20 more at every rescan.
  WITH doomed AS MATERIALIZED (
    SELECT x.ctid FROM public.zv_login_attempt x WHERE x.时间 < clock_timestamp() - interval '1 day'
    LIMIT 20 FOR UPDATE SKIP LOCKED)
  DELETE FROM public.zv_login_attempt o USING doomed d WHERE o.ctid = d.ctid;
  RETURN public.zv_login_wait(p_key, public.zv_client_address(), NULL, p_device);
END
$$;

-- Records a check of a kind ('login', 'password', 'exam') from the caller's address (with the
-- live device token it presented, if any), counted as a failure until its claim says otherwise,
-- and answers its ticket. p_known: the key is a user or an examinee that exists. p_secret (what
-- the claim compares) is kept only encrypted with the ticket, and only for a known key (the claim
-- of an unknown one fails at the same cost without it); the ticket itself only as its SHA-256.
-- One key keeps at most as many rows without a device token (from all addresses together), and
-- one device token as many, as the counts read, 'lockout_id_failures' and
-- 'lockout_free_failures' with their margin: older ones go. So no client grows the table past
-- that by failing on one key, from however many addresses, and what is kept counts the same as
-- before: the key's newest failures, which the bound per id reads. Past the ceiling of the
-- table (see zv_login_attempt) the oldest checks of the same kind, known or unknown, go. Rows go
-- a few at a time, skipping rows others hold.
CREATE FUNCTION public.zv_attempt_record(p_kind text, p_key citext, p_secret text, p_device bigint DEFAULT NULL,
                                         p_known boolean DEFAULT false)
RETURNS text
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  key bytea := public.gen_random_bytes(32);
  ticket text := encode(key, 'hex');
  k citext := public.zv_attempt_key(p_key);
  known boolean := coalesce(p_known, false);
  address inet := public.zv_client_address();
  keep integer := greatest(public.zv_setting_value('lockout_free_failures', 5),
                           public.zv_setting_value('lockout_id_failures', 100), 0) + 32;
  ceiling bigint := greatest(CASE WHEN known THEN public.zv_setting_value('attempt_rows_known', 50000)
                                  ELSE public.zv_setting_value('attempt_rows_unknown', 20000) END, 1);
  turn bigint := CASE WHEN known THEN nextval('public.zv_login_attempt_known_seq')
                      ELSE nextval('public.zv_login_attempt_unknown_seq') END;
  newest_gone bigint;
BEGIN
  INSERT INTO public.zv_login_attempt (用户号, 种类, 成功, 事务号, 票据哈希, 地址, 密文, 设备, 已知, 轮次)
  VALUES (k, p_kind, false, txid_current(), public.zv_token_hash(ticket), address,
          CASE WHEN known THEN public.encrypt(convert_to(p_secret, 'UTF8'), key, 'aes') END, p_device, known, turn);
  -- The newest row past the bound is found without a lock (a row skipped by OFFSET under FOR
  -- UPDATE would stay locked, holding up the claims of the checks it skipped); only the rows that
  -- go are locked.
  SELECT x.序号 INTO newest_gone FROM public.zv_login_attempt x
  WHERE x.用户号 = k AND x.设备 IS NOT DISTINCT FROM p_device
  ORDER BY x.序号 DESC OFFSET keep LIMIT 1;
  IF newest_gone IS NOT NULL THEN
    WITH doomed AS MATERIALIZED (
      SELECT x.ctid FROM public.zv_login_attempt x
      WHERE x.用户号 = k AND x.设备 IS NOT DISTINCT FROM p_device AND x.序号 <= newest_gone
      ORDER BY x.序号 DESC LIMIT 20 FOR UPDATE SKIP LOCKED)
    DELETE FROM public.zv_login_attempt o USING doomed d WHERE o.ctid = d.ctid;
  END IF;
  -- The ceiling: no more than that many of the newest checks of this kind stay.
  WITH doomed AS MATERIALIZED (
    SELECT x.ctid FROM public.zv_login_attempt x
    WHERE x.已知 = known AND x.轮次 <= turn - ceiling
    ORDER BY x.轮次 LIMIT 20 FOR UPDATE SKIP LOCKED)
  DELETE FROM public.zv_login_attempt o USING doomed d WHERE o.ctid = d.ctid;
  RETURN ticket;
END
$$;

-- Takes a ticket of the kind (and of the key, when p_key is given): the attempt once its
-- transaction has committed, the ticket unused and at most two minutes old; 序号 NULL otherwise
-- (also while the check's own transaction is still open). A ticket serves once. When checks of
-- the same bucket (the same device token, or without one from the same address) recorded
-- meanwhile put it past the free failures, 等待秒 says how long to wait and the password is not
-- handed over (nothing to compare, no hash to pay); else 秘密 is what the check recorded.
CREATE FUNCTION public.zv_attempt_claim(p_kind text, p_ticket text, p_key citext DEFAULT NULL, OUT 序号 bigint,
                                        OUT 用户号 citext, OUT 秘密 text, OUT 等待秒 integer)
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  a public.zv_login_attempt;
BEGIN
  等待秒 := 0;
  IF p_ticket IS NULL OR octet_length(p_ticket) <> 64 OR p_ticket !~ '^[0-9a-f]{64}$' THEN
    RETURN;
  END IF;
  IF current_setting('transaction_isolation') <> 'read committed' THEN
    RAISE EXCEPTION '密码只能在读已提交的事务中检查。' USING ERRCODE = '25001';
  END IF;
  SELECT * INTO a FROM public.zv_login_attempt x
  WHERE x.票据哈希 = public.zv_token_hash(p_ticket) AND x.种类 = p_kind AND NOT x.已取
    AND x.时间 > clock_timestamp() - interval '2 minutes' AND (p_key IS NULL OR x.用户号 = p_key)
  FOR UPDATE SKIP LOCKED;
  IF NOT FOUND OR txid_status(a.事务号) IS DISTINCT FROM 'committed' THEN
    RETURN;
  END IF;
  UPDATE public.zv_login_attempt x SET 已取 = true, 密文 = NULL WHERE x.序号 = a.序号;
  序号 := a.序号;
  用户号 := a.用户号;
  等待秒 := public.zv_login_wait(a.用户号, a.地址, a.序号, a.设备);
  IF 等待秒 = 0 THEN
    秘密 := convert_from(public.decrypt(a.密文, decode(p_ticket, 'hex'), 'aes'), 'UTF8');
  END IF;
END
$$;

-- Records a claimed check's outcome. A success clears the earlier checks of its bucket (the
-- same device token, or without one from the same address; a few at a time, skipping rows
-- others hold) and answers the device token to hand the program (zv_device_after_success):
-- a new one, or NULL when it presented a live one. A failure answers NULL.
CREATE FUNCTION public.zv_attempt_outcome(p_serial bigint, p_ok boolean) RETURNS text
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  a public.zv_login_attempt;
BEGIN
  UPDATE public.zv_login_attempt x SET 成功 = p_ok WHERE x.序号 = p_serial RETURNING * INTO a;
  IF NOT p_ok OR a.序号 IS NULL THEN
    RETURN NULL;
  END IF;
  DELETE FROM public.zv_login_attempt o WHERE o.ctid IN (
    SELECT x.ctid FROM public.zv_login_attempt x
    WHERE x.用户号 = a.用户号 AND x.设备 IS NOT DISTINCT FROM a.设备
      AND (a.设备 IS NOT NULL OR x.地址 IS NOT DISTINCT FROM a.地址) AND x.序号 < a.序号
    LIMIT 200 FOR UPDATE SKIP LOCKED);
  RETURN public.zv_device_after_success(a.用户号, a.设备);
END
$$;

-- Compares a password with a bcrypt hash at one hash's work whatever is given: an unknown
-- account (p_hash NULL or not a bcrypt hash), an empty, missing or over-long password are
-- compared with p_dummy instead and answer false, so that the answer's cost tells nothing.
CREATE FUNCTION public.zv_password_matches(p_hash text, p_password text,
                                           p_dummy text DEFAULT '$2a$10$CwTycUXWue0Thq9StjUM0uJ8DPLKXt1FYlwYpQW9Tq8Rv2pS2T9Ga')
RETURNS boolean
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  usable boolean := coalesce(p_password <> '' AND octet_length(p_password) <= 72, false)
                    AND coalesce(p_hash ~ '^\$2[abxy]\$[0-9]{2}\$.{53}$', false);
  hash text := CASE WHEN usable THEN p_hash ELSE p_dummy END;
  same boolean;
BEGIN
  same := public.crypt(CASE WHEN usable THEN p_password ELSE 'x' END, hash) = hash;
  RETURN same AND usable;
END
$$;

-- Ends an account's sessions but the caller's own (p_token), once its password has changed.
-- Rows another session holds are skipped, not waited for.
CREATE FUNCTION public.zv_end_other_sessions(p_id citext, p_token text) RETURNS void
LANGUAGE sql VOLATILE SET search_path = pg_catalog, public, pg_temp AS $$
  DELETE FROM public.zv_session s WHERE s.ctid IN (
    SELECT o.ctid FROM public.zv_session o
    WHERE o.用户号 = p_id AND o.令牌哈希 <> public.zv_token_hash(p_token) FOR UPDATE SKIP LOCKED)
$$;

-- Stores a new password hash for an account whose row the caller holds, and ends the account's
-- other sessions. Audited when an administrator sets another account's.
CREATE FUNCTION public.zv_password_set(p_by citext, p_id citext, p_hash text, p_token text) RETURNS void
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  UPDATE public.用户表 SET 密码 = p_hash WHERE 用户号 = p_id;
  PERFORM public.zv_end_other_sessions(p_id, p_token);
  IF p_by <> p_id THEN
    PERFORM public.zv_audit_write(p_by, '用户表', p_id, '密码', NULL, '(新密码)');
  END IF;
END
$$;

-- ---------------------------------------------------------------------------------------------
-- Functions that pvn may call.

-- The remote probe: the program version the server publishes, the parameter version of the
-- server's 版本表 and the server's clock. Needs no login.
CREATE FUNCTION public."ReadRq7SqlVersion"(OUT "verRq7" real, OUT "verSql" real, OUT "SqlNow" timestamp(0))
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
  SELECT coalesce((SELECT 原版号 FROM public.版本表 WHERE 软件ID = 'PvnRiRe100'), 0)::real,
         coalesce((SELECT 新版号 FROM public.版本表 WHERE 软件ID = 'PvnRiRe100'), 0)::real,
         clock_timestamp()::timestamp(0)
$$;
REVOKE ALL ON FUNCTION public."ReadRq7SqlVersion"() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public."ReadRq7SqlVersion"() TO pvn;

-- The remote login, in two calls. zv_login records the check of the id (letter case ignored)
-- and answers only a ticket; zv_login_result, once that check is committed and so counted,
-- compares the password with the bcrypt hash and answers the outcome. A caller who rolls back
-- either call learns nothing the count does not hold.
-- p_device is the device token a program was handed at an earlier success of this id
-- (zv_login_result's 设备令牌): a check that presents a live one is counted on that token alone,
-- so that failures of others behind the same address delay it not at all; one that is forged,
-- expired or another id's counts as none.
-- zv_login's 结果: 0 recorded (票据 is the ticket), 3 not recorded: the id waits 等待秒 more
-- seconds after failures from the caller's address (or from everywhere, past their bound), or
-- after failures with the device token it presented.
CREATE FUNCTION public.zv_login(p_id text, p_password text, p_device text DEFAULT NULL)
RETURNS TABLE (结果 integer, 票据 text, 等待秒 integer)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
#variable_conflict use_column
DECLARE
  -- An id that cannot exist is checked like an unknown one, under its first nine characters;
  -- a long text is cut before anything else reads it.
  id citext := left(btrim(left(coalesce(p_id, ''), 64)), 9)::citext;
  device bigint := public.zv_device_find(id, p_device);
  wait integer := public.zv_attempt_open(id, device);
BEGIN
  IF wait > 0 THEN
    RETURN QUERY SELECT 3, NULL::text, wait;
    RETURN;
  END IF;
  -- A password over 72 bytes is recorded as nothing to compare: it fails, never cut.
  RETURN QUERY SELECT 0, public.zv_attempt_record('login', id,
                                                  CASE WHEN octet_length(p_password) <= 72 THEN p_password END,
                                                  device, length(id) <= 8 AND EXISTS (SELECT 1 FROM public.用户表 t
                                                                                      WHERE t.用户号 = id)), 0;
END
$$;
REVOKE ALL ON FUNCTION public.zv_login(text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_login(text, text, text) TO pvn;

-- The outcome of a zv_login ticket, once: the password is compared here (one bcrypt whatever
-- the answer); a success counts the login with the server's clock and answers a new session
-- token with the row without its password, and 设备令牌, a new device token for this id when the
-- check presented no live one (NULL otherwise: the program keeps the one it has). A new login
-- ends the user's older token.
-- 结果: 0 no such user or a wrong password, 1 first login, 2 later login, 3 other checks of the
-- id from the same address recorded meanwhile make this one wait 等待秒 (nothing compared),
-- 5 the ticket is unknown, used, too old, or its check is not committed yet.
-- 登录日期 is the previous login's stamp; 加入日期 and 积分数 are after this login.
-- The count of the login (积分数 + 1 and the date) takes the user's row only when no other
-- session holds it; else this login is not counted.
CREATE FUNCTION public.zv_login_result(p_ticket text)
RETURNS TABLE (结果 integer, 令牌 text, 等待秒 integer, 用户号 citext, 信誉度 smallint, 位关联 varchar(20),
               位置 varchar(20), 阶段 varchar(4), 类别 varchar(8), 性质 text, 难度 text, 虚拟金 double precision,
               积分数 double precision, 加入日期 timestamp(0), 登录日期 timestamp(0), 设备令牌 text)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp SET TimeZone FROM CURRENT AS $$
#variable_conflict use_column
DECLARE
  c record;
  u public.用户表;
  stamp timestamp(0) := clock_timestamp()::timestamp(0);
  code integer := 0;
  token text;
  device text;
BEGIN
  SELECT * INTO c FROM public.zv_attempt_claim('login', p_ticket);
  IF c.序号 IS NULL THEN
    code := 5;
  ELSIF c.等待秒 > 0 THEN
    code := 3;
  ELSE
    IF length(c.用户号) <= 8 THEN
      SELECT * INTO u FROM public.用户表 t WHERE t.用户号 = c.用户号;
    END IF;
    IF NOT public.zv_password_matches(u.密码, c.秘密) THEN
      u := NULL;
    END IF;
    device := public.zv_attempt_outcome(c.序号, u.用户号 IS NOT NULL);
  END IF;
  IF u.用户号 IS NULL THEN
    -- Nothing of the row goes back with a refusal.
    RETURN QUERY SELECT code, NULL::text, coalesce(c.等待秒, 0), NULL::citext, NULL::smallint,
                        NULL::varchar(20), NULL::varchar(20), NULL::varchar(4), NULL::varchar(8), NULL::text, NULL::text,
                        NULL::double precision, NULL::double precision, NULL::timestamp(0), NULL::timestamp(0),
                        NULL::text;
    RETURN;
  END IF;
  -- Count the login when the row is free; a concurrent login of the same user is not waited for.
  PERFORM 1 FROM public.用户表 t WHERE t.用户号 = u.用户号 FOR UPDATE SKIP LOCKED;
  IF FOUND THEN
    IF coalesce(u.积分数, 0) < 999999999 THEN
      u.积分数 := coalesce(u.积分数, 0) + 1;
    END IF;
    IF u.加入日期 IS NULL THEN
      UPDATE public.用户表 t SET 积分数 = u.积分数, 加入日期 = stamp WHERE t.用户号 = u.用户号;
      u.加入日期 := stamp;
      code := 1;
    ELSE
      UPDATE public.用户表 t SET 积分数 = u.积分数, 登录日期 = stamp WHERE t.用户号 = u.用户号;
      code := 2;
    END IF;
  ELSE
    code := CASE WHEN u.加入日期 IS NULL THEN 1 ELSE 2 END;
  END IF;
  token := encode(public.gen_random_bytes(32), 'hex');
  INSERT INTO public.zv_session (令牌哈希, 用户号, 过期)
  VALUES (public.zv_token_hash(token), u.用户号,
          clock_timestamp() + make_interval(mins => public.zv_setting_value('session_minutes', 720)));
  -- Older sessions of this user and long-expired ones go, skipping rows another session holds.
  DELETE FROM public.zv_session s WHERE s.ctid IN (
    SELECT o.ctid FROM public.zv_session o
    WHERE (o.用户号 = u.用户号 AND o.令牌哈希 <> public.zv_token_hash(token)) OR o.过期 < clock_timestamp() - interval '1 day'
    LIMIT 100 FOR UPDATE SKIP LOCKED);
  RETURN QUERY SELECT code, token, 0, u.用户号, u.信誉度, u.位关联, u.位置, u.阶段, u.类别, u.性质, u.难度, u.虚拟金,
                      u.积分数, u.加入日期, u.登录日期, device;
END
$$;
REVOKE ALL ON FUNCTION public.zv_login_result(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_login_result(text) TO pvn;

-- Ends the session of the token; true when it was open.
CREATE FUNCTION public.zv_logout(p_token text) RETURNS boolean
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  IF p_token IS NULL OR octet_length(p_token) > 64 THEN
    RETURN false;
  END IF;
  DELETE FROM public.zv_session WHERE 令牌哈希 = public.zv_token_hash(p_token);
  RETURN FOUND;
END
$$;
REVOKE ALL ON FUNCTION public.zv_logout(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_logout(text) TO pvn;

-- The caller's own identity, level, coins, points and dates, read again.
CREATE FUNCTION public.zv_user_read(p_token text)
RETURNS TABLE (用户号 citext, 信誉度 smallint, 位关联 varchar(20), 虚拟金 double precision, 积分数 double precision,
               加入日期 timestamp(0), 登录日期 timestamp(0))
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
#variable_conflict use_column
BEGIN
  IF octet_length(p_token) > 64 THEN
    RAISE EXCEPTION '登录已失效，请重新登录。' USING ERRCODE = '28000';
  END IF;
  -- The session check joined into the read: this is called after every transfer.
  RETURN QUERY SELECT t.用户号, t.信誉度, t.位关联, t.虚拟金, t.积分数, t.加入日期, t.登录日期
               FROM public.zv_live_session s JOIN public.用户表 t ON t.用户号 = s.用户号
               WHERE s.令牌哈希 = public.zv_token_hash(p_token);
  IF NOT FOUND THEN
    RAISE EXCEPTION '登录已失效，请重新登录。' USING ERRCODE = '28000';
  END IF;
END
$$;
REVOKE ALL ON FUNCTION public.zv_user_read(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_user_read(text) TO pvn;

-- The server's parameter row. Public by design: its connection texts are the ones every copy
-- of the program holds anyway. Needs no login.
CREATE FUNCTION public.zv_version_row() RETURNS SETOF public.版本表
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
  SELECT * FROM public.版本表 WHERE 软件ID = 'PvnRiRe100' LIMIT 1
$$;
REVOKE ALL ON FUNCTION public.zv_version_row() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_version_row() TO pvn;

-- Writes 新版说明, SQL数据库, Sql串地址 and 备注 of the server's parameter row: only the top
-- administrator may, since every client that syncs the row connects where it says. Audited.
-- Answers the rows changed (1), or raises.
CREATE FUNCTION public.zv_upload_version(p_token text, p_新版说明 text, p_sql数据库 text, p_sql串地址 text, p_备注 text)
RETURNS integer
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  u public.用户表 := public.zv_session_user(p_token);
  v public.版本表;
BEGIN
  IF NOT public.zv_is_top_admin(u) THEN
    RAISE EXCEPTION '只有最高管理员才能上传参数。' USING ERRCODE = '42501';
  END IF;
  IF p_新版说明 IS NULL OR p_sql数据库 IS NULL OR p_sql串地址 IS NULL OR p_备注 IS NULL THEN
    RAISE EXCEPTION '参数不能为空。' USING ERRCODE = '22004';
  END IF;
  PERFORM public.zv_check_texts('参数', p_新版说明, p_sql数据库, p_sql串地址, p_备注);
  SELECT * INTO v FROM public.版本表 WHERE 软件ID = 'PvnRiRe100' FOR UPDATE NOWAIT;
  IF NOT FOUND THEN
    RETURN 0;
  END IF;
  UPDATE public.版本表 SET 新版说明 = p_新版说明, SQL数据库 = p_sql数据库, Sql串地址 = p_sql串地址, 备注 = p_备注
  WHERE 软件ID = 'PvnRiRe100';
  PERFORM public.zv_audit_write(u.用户号, '版本表', 'PvnRiRe100', '新版说明', v.新版说明, p_新版说明);
  PERFORM public.zv_audit_write(u.用户号, '版本表', 'PvnRiRe100', 'SQL数据库', v.SQL数据库, p_sql数据库);
  PERFORM public.zv_audit_write(u.用户号, '版本表', 'PvnRiRe100', 'Sql串地址', v.Sql串地址, p_sql串地址);
  PERFORM public.zv_audit_write(u.用户号, '版本表', 'PvnRiRe100', '备注', v.备注, p_备注);
  RETURN 1;
END
$$;
REVOKE ALL ON FUNCTION public.zv_upload_version(text, text, text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_upload_version(text, text, text, text, text) TO pvn;

-- ---------------------------------------------------------------------------------------------
-- The account editor and the password change.

-- 远程否 (identity fixed) and 性别 (true = male) are kept as text; these read them as Booleans.
CREATE FUNCTION public.zv_text_flag(p_text text) RETURNS boolean
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, public, pg_temp AS $$
  SELECT coalesce(lower(btrim(p_text)) IN ('true', 't', '1', '-1', 'yes', '男'), false)
$$;

-- One account row without its password, for its own user or an administrator. No row when
-- the id has none; refused (42501) for another user's row. 身份证 and 账号 are seen only by an
-- administrator: its own user gets them empty (and may still write them).
CREATE FUNCTION public.zv_account_read(p_token text, p_id text)
RETURNS TABLE (用户号 citext, 信誉度 smallint, 位关联 varchar(20), 位置 varchar(20), 阶段 varchar(4), 类别 varchar(8),
               排序 integer, 身份 varchar(20), 远程否 boolean, 资金数 double precision, 虚拟金 double precision,
               积分数 double precision, 下载数 integer, 上传数 integer, 姓名 text, 性别 boolean, 身份证 varchar(20),
               QQ号 varchar(20), 邮件 varchar(50), 电话 varchar(20), 邮编 varchar(10), 地址 text, 开户行 text,
               账号 varchar(20), 说明 text, 加入日期 timestamp(0), 修改日期 timestamp(0))
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
#variable_conflict use_column
DECLARE
  u public.用户表 := public.zv_session_user(p_token);
  admin boolean := public.zv_is_admin(u);
BEGIN
  PERFORM public.zv_check_short('用户号', p_id);
  IF NOT admin AND u.用户号 <> btrim(coalesce(p_id, ''))::citext THEN
    RAISE EXCEPTION '只能读取自己的账户。' USING ERRCODE = '42501';
  END IF;
  RETURN QUERY
    SELECT t.用户号, t.信誉度, t.位关联, t.位置, t.阶段, t.类别, t.排序, t.身份, public.zv_text_flag(t.远程否),
           t.资金数::double precision, t.虚拟金, t.积分数, t.下载数, t.上传数, t.姓名, public.zv_text_flag(t.性别),
           CASE WHEN admin THEN t.身份证 END, t.QQ号, t.邮件, t.电话, t.邮编, t.地址, t.开户行,
           CASE WHEN admin THEN t.账号 END, t.说明, t.加入日期, t.修改日期
    FROM public.用户表 t WHERE t.用户号 = btrim(coalesce(p_id, ''))::citext;
END
$$;
REVOKE ALL ON FUNCTION public.zv_account_read(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_account_read(text, text) TO pvn;

-- Saves an account row from the account editor; answers 1, or 0 when the id has no row.
-- Its own user writes the personal columns (an empty 身份证 or 账号, which he is never shown,
-- keeps the stored one), may fix the identity (姓名, 身份证 and QQ号 then
-- stay as they are) but not release it, and must send the level, 排序, funds and coins
-- unchanged: a different value is refused (42501) and nothing is written. An administrator
-- writes every column of any row, sets a new password (p_new_password, empty: unchanged),
-- levels up to 8, and releases a fixed identity; changes of level, funds and coins are
-- audited. Only an administrator at level 9 edits other accounts here. 积分数, 上传数 and 下载数 are never written here.
CREATE FUNCTION public.zv_account_save(
  p_token text, p_id text, p_new_password text, p_信誉度 integer, p_位置 text, p_阶段 text, p_类别 text, p_身份 text,
  p_姓名 text, p_身份证 text, p_qq号 text, p_远程否 boolean, p_性别 boolean, p_邮件 text, p_电话 text, p_邮编 text,
  p_地址 text, p_位关联 text, p_开户行 text, p_账号 text, p_说明 text, p_加入日期 timestamp, p_修改日期 timestamp,
  p_排序 integer, p_资金数 double precision, p_虚拟金 double precision)
RETURNS integer
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  u public.用户表 := public.zv_session_user(p_token);
  admin boolean := public.zv_is_admin(u) AND coalesce(u.信誉度, 0) > 8;
  t public.用户表;
  was_fixed boolean;
  id_card text := p_身份证;
  account_no text := p_账号;
BEGIN
  PERFORM public.zv_check_short('用户号', p_id, p_qq号, p_邮件, p_电话, p_邮编, p_身份证, p_账号);
  IF octet_length(p_new_password) > 72 THEN
    RAISE EXCEPTION '密码为空或超过72字节。' USING ERRCODE = '22023';
  END IF;
  IF NOT admin AND u.用户号 <> btrim(coalesce(p_id, ''))::citext THEN
    RAISE EXCEPTION '只能修改自己的账户。' USING ERRCODE = '42501';
  END IF;
  PERFORM public.zv_check_texts('说明', p_说明, p_地址, p_开户行, p_姓名, p_身份, p_位置, p_阶段, p_类别, p_位关联);
  PERFORM public.zv_check_finite('资金数', p_资金数);
  PERFORM public.zv_check_finite('虚拟金', p_虚拟金);
  SELECT * INTO t FROM public.用户表 WHERE 用户号 = btrim(coalesce(p_id, ''))::citext FOR UPDATE NOWAIT;
  IF NOT FOUND THEN
    RETURN 0;
  END IF;
  was_fixed := public.zv_text_flag(t.远程否);
  IF NOT admin AND btrim(coalesce(id_card, '')) = '' THEN
    id_card := t.身份证;
  END IF;
  IF NOT admin AND btrim(coalesce(account_no, '')) = '' THEN
    account_no := t.账号;
  END IF;
  IF NOT admin THEN
    -- A Null on the server shows as an empty box, which the window sends back as 0.
    IF coalesce(p_信誉度, 0) <> coalesce(t.信誉度, 0) OR coalesce(p_排序, 0) <> coalesce(t.排序, 0)
       OR coalesce(p_资金数, 0) <> coalesce(t.资金数, 0)::double precision OR coalesce(p_虚拟金, 0) <> coalesce(t.虚拟金, 0)
       OR coalesce(p_new_password, '') <> '' THEN
      RAISE EXCEPTION '信誉度、排序、资金数、虚拟金和密码只有管理员才能修改。' USING ERRCODE = '42501';
    END IF;
    IF was_fixed AND NOT coalesce(p_远程否, false) THEN
      RAISE EXCEPTION '已经固化的身份只有管理员才能解除。' USING ERRCODE = '42501';
    END IF;
    IF was_fixed AND (btrim(coalesce(p_姓名, '')) <> btrim(coalesce(t.姓名, ''))
                      OR btrim(coalesce(id_card, '')) <> btrim(coalesce(t.身份证, ''))
                      OR btrim(coalesce(p_qq号, '')) <> btrim(coalesce(t.QQ号, ''))) THEN
      RAISE EXCEPTION '已经固化的姓名、身份证和QQ号不能修改。' USING ERRCODE = '42501';
    END IF;
  ELSE
    IF p_信誉度 IS NULL OR p_信誉度 < 0 OR (p_信誉度 > 8 AND p_信誉度 IS DISTINCT FROM t.信誉度::integer) THEN
      RAISE EXCEPTION '信誉度只能设为0到8。' USING ERRCODE = '22023';
    END IF;
  END IF;
  IF coalesce(p_远程否, false) AND NOT was_fixed
     AND (length(btrim(coalesce(p_姓名, ''))) < 2 OR length(btrim(coalesce(id_card, ''))) < 18
          OR length(btrim(coalesce(p_qq号, ''))) < 6) THEN
    RAISE EXCEPTION '固化身份需要姓名、身份证和QQ号。' USING ERRCODE = '22023';
  END IF;
  UPDATE public.用户表 SET
    位置 = p_位置, 阶段 = p_阶段, 类别 = p_类别, 身份 = p_身份, 姓名 = p_姓名, 身份证 = id_card, QQ号 = p_qq号,
    远程否 = CASE WHEN coalesce(p_远程否, false) THEN 'true' ELSE 'false' END,
    性别 = CASE WHEN coalesce(p_性别, false) THEN '男' ELSE '女' END,
    邮件 = p_邮件, 电话 = p_电话, 邮编 = p_邮编, 地址 = p_地址, 位关联 = p_位关联, 开户行 = p_开户行, 账号 = account_no,
    说明 = p_说明
  WHERE 用户号 = t.用户号;
  IF admin THEN
    UPDATE public.用户表 SET
      信誉度 = p_信誉度, 排序 = p_排序, 资金数 = p_资金数, 虚拟金 = p_虚拟金, 加入日期 = p_加入日期, 修改日期 = p_修改日期,
      密码 = CASE WHEN coalesce(p_new_password, '') = '' THEN 密码 ELSE public.zv_hash_password(p_new_password) END
    WHERE 用户号 = t.用户号;
    PERFORM public.zv_audit_write(u.用户号, '用户表', t.用户号, '信誉度', t.信誉度::text, p_信誉度::text);
    PERFORM public.zv_audit_write(u.用户号, '用户表', t.用户号, '资金数', t.资金数::double precision::text, p_资金数::text);
    PERFORM public.zv_audit_write(u.用户号, '用户表', t.用户号, '虚拟金', t.虚拟金::text, p_虚拟金::text);
    IF coalesce(p_new_password, '') <> '' THEN
      PERFORM public.zv_audit_write(u.用户号, '用户表', t.用户号, '密码', NULL, '(新密码)');
      PERFORM public.zv_end_other_sessions(t.用户号, p_token);
    END IF;
  END IF;
  RETURN 1;
END
$$;
REVOKE ALL ON FUNCTION public.zv_account_save(text, text, text, integer, text, text, text, text, text, text, text,
  boolean, boolean, text, text, text, text, text, text, text, text, timestamp, timestamp, integer, double precision,
  double precision) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_account_save(text, text, text, integer, text, text, text, text, text, text, text,
  boolean, boolean, text, text, text, text, text, text, text, text, timestamp, timestamp, integer, double precision,
  double precision) TO pvn;

-- Changes a password (stored only as a hash). Its own user must give the old password, checked
-- like a login: this call records the check (counted toward the same wait as the login's) and
-- answers a ticket; zv_change_password_result compares the old password once the check is
-- committed. An administrator the server holds may change any account's without it, at once.
-- A changed account's other sessions end. p_device is the program's device token of the id, as
-- zv_login takes it.
-- 结果: 0 no such account, 2 changed, 3 the check waits 等待秒 more seconds, 4 busy: the row
-- is being changed, 5 recorded: 票据 is the ticket.
CREATE FUNCTION public.zv_change_password(p_token text, p_id text, p_old text, p_new text, p_device text DEFAULT NULL)
RETURNS TABLE (结果 integer, 票据 text, 等待秒 integer)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
#variable_conflict use_column
DECLARE
  u public.用户表 := public.zv_session_user(p_token);
  admin boolean := public.zv_is_admin(u);
  id citext;
  t public.用户表;
  device bigint;
  wait integer;
BEGIN
  IF octet_length(p_id) > 64 THEN
    RAISE EXCEPTION '用户号太长。' USING ERRCODE = '22001';
  END IF;
  id := btrim(coalesce(p_id, ''))::citext;
  IF NOT admin AND u.用户号 <> id THEN
    RAISE EXCEPTION '只能修改自己的密码。' USING ERRCODE = '42501';
  END IF;
  IF p_new IS NULL OR p_new = '' OR octet_length(p_new) > 72 THEN
    RAISE EXCEPTION '新密码为空或超过72字节。' USING ERRCODE = '22023';
  END IF;
  IF admin THEN
    BEGIN
      SELECT * INTO t FROM public.用户表 x WHERE x.用户号 = id FOR UPDATE NOWAIT;
    EXCEPTION WHEN lock_not_available THEN
      RETURN QUERY SELECT 4, NULL::text, 0;
      RETURN;
    END;
    IF t.用户号 IS NULL THEN
      RETURN QUERY SELECT 0, NULL::text, 0;
      RETURN;
    END IF;
    PERFORM public.zv_password_set(u.用户号, t.用户号, public.zv_hash_password(p_new), p_token);
    RETURN QUERY SELECT 2, NULL::text, 0;
    RETURN;
  END IF;
  device := public.zv_device_find(u.用户号, p_device);
  wait := public.zv_attempt_open(u.用户号, device);
  IF wait > 0 THEN
    RETURN QUERY SELECT 3, NULL::text, wait;
    RETURN;
  END IF;
  -- The old password (none when over 72 bytes: it fails) and the new one, for the claim.
  RETURN QUERY SELECT 5, public.zv_attempt_record('password', u.用户号, jsonb_build_array(
                           CASE WHEN octet_length(p_old) <= 72 THEN p_old END, p_new)::text, device, true), 0;
END
$$;
REVOKE ALL ON FUNCTION public.zv_change_password(text, text, text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_change_password(text, text, text, text, text) TO pvn;

-- The outcome of a zv_change_password ticket of the session's own user. The old password is
-- compared here, and a hash is made on either answer (the new password's, or a throwaway one),
-- so a right and a wrong old password cost the same. 结果: 1 the old password is wrong,
-- 2 changed, 3 other checks of the id from the same address recorded meanwhile make this one
-- wait 等待秒 (nothing compared), 4 the row is being changed (the ticket stays good for a
-- retry), 5 the ticket is unknown, used, too old, or its check is not committed yet. With a
-- right old password, 设备令牌 as zv_login_result's.
CREATE FUNCTION public.zv_change_password_result(p_token text, p_ticket text)
RETURNS TABLE (结果 integer, 等待秒 integer, 设备令牌 text)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
#variable_conflict use_column
DECLARE
  u public.用户表 := public.zv_session_user(p_token);
  c record;
  typed jsonb;
  stored text;
  ok boolean;
  hash text;
  device text;
BEGIN
  BEGIN
    SELECT x.密码 INTO stored FROM public.用户表 x WHERE x.用户号 = u.用户号 FOR UPDATE NOWAIT;
  EXCEPTION WHEN lock_not_available THEN
    RETURN QUERY SELECT 4, 0, NULL::text;
    RETURN;
  END;
  SELECT * INTO c FROM public.zv_attempt_claim('password', p_ticket, u.用户号);
  IF c.序号 IS NULL THEN
    RETURN QUERY SELECT 5, 0, NULL::text;
    RETURN;
  END IF;
  IF c.等待秒 > 0 THEN
    RETURN QUERY SELECT 3, c.等待秒, NULL::text;
    RETURN;
  END IF;
  typed := c.秘密::jsonb;
  ok := public.zv_password_matches(stored, typed ->> 0);
  hash := public.zv_hash_password(CASE WHEN ok THEN typed ->> 1 ELSE encode(public.gen_random_bytes(9), 'base64') END);
  device := public.zv_attempt_outcome(c.序号, ok);
  IF NOT ok THEN
    RETURN QUERY SELECT 1, 0, NULL::text;
    RETURN;
  END IF;
  PERFORM public.zv_password_set(u.用户号, u.用户号, hash, p_token);
  RETURN QUERY SELECT 2, 0, device;
END
$$;
REVOKE ALL ON FUNCTION public.zv_change_password_result(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_change_password_result(text, text) TO pvn;

-- ---------------------------------------------------------------------------------------------
-- The parameter sync: one of the five classification lists, in 排序 order. Public, no login.
CREATE FUNCTION public.zv_list_rows(p_table text)
RETURNS TABLE (排序 integer, 编号 text, 名称 text, 英文名 text, 用户号 text, 父关联 text, 父计数 integer, 平计数 integer,
               子计数 integer, 释义 text, 用否 boolean, 得分 real)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  IF p_table IS NULL OR p_table NOT IN ('列位置', '列阶段', '列类别', '列性质', '列难度') THEN
    RAISE EXCEPTION '没有这个列表：%', left(p_table, 20) USING ERRCODE = '22023';
  END IF;
  -- The name is one of the five above, quoted as an identifier.
  RETURN QUERY EXECUTE format(
    'SELECT l.排序, l.编号, l.名称, l.英文名, l.用户号::text, l.父关联, l.父计数, l.平计数, l.子计数, l.释义, l.用否, %s '
    'FROM public.%I l ORDER BY l.排序, l.编号',
    CASE WHEN p_table = '列性质' THEN 'l.得分' ELSE 'NULL::real' END, p_table);
END
$$;
REVOKE ALL ON FUNCTION public.zv_list_rows(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.zv_list_rows(text) TO pvn;
